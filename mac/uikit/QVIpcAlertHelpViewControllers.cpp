/*
 * Fills the help and alert pages with localized text. TextOfKey gives plain text, Highlight
 * colours one occurrence of a localized part inside it, and ShowStyled lays those attributes over
 * the field's own look. The reset description controller builds both of its texts once, at
 * construction. The setUIType calls choose between them, and _updateUI shows the choice on the
 * main thread.
 */
#include "mac/uikit/QVIpcAlertHelpViewControllers.h"

#include "mac/platform/appkit/NSColor.h"
#include "mac/uikit/QVIpcTools.h"
#include "mac/uikit/ZovMain.h"
#include "mac/uikit/ZovTools.h"

namespace zov_help {

NSMutableAttributedStringRef TextOfKey(const NSString &key)
{
    // No attributes of its own: only the highlighted words get any, the rest
    // takes the field's look when it is shown (ShowStyled).
    return std::make_shared<NSMutableAttributedString>(zov::Localized(key));
}

void ShowStyled(const NSTextFieldRef &field, const NSAttributedString &text)
{
    if (!field) return;
    // The whole text in the field's own font, colour and alignment first,
    // then the styled text's attributes over the words they belong to.
    field->setStringValue(text.string());
    NSMutableAttributedStringRef shown = field->attributedStringValue()->mutableCopy();
    // Each run's attributes are added over the field's own; the ones a run does not name keep the
    // field's values.
    for (const NSAttributedString::Run &run : text.runs()) shown->addAttributesRange(run.attributes, run.range);
    field->setAttributedStringValue(shown);
}

void Highlight(const NSMutableAttributedStringRef &text, const NSString &partKey, Occurrence which, BOOL underline)
{
    const NSString part = zov::Localized(partKey);
    const NSString all = text->string();
    const std::u16string_view whole = all.characters();
    const std::u16string_view p = part.characters();
    // An empty part, or a part not in the text, changes nothing.
    if (p.empty()) return;
    // Offsets are in UTF-16 units, like NSRange. For "Reset then Reset" with part "Reset", First
    // gives 0 and Last gives 11, each with length 5.
    const std::size_t at = which == Occurrence::First ? whole.find(p) : whole.rfind(p);
    if (at == std::u16string_view::npos) return;
    const NSRange range = NSMakeRange(at, p.size());
    text->addAttributeValueRange(NSForegroundColorAttributeName, ZovTools::colorWithRedGreenBlue(33, 165, 221), range);
    if (underline) text->addAttributeValueRange(NSUnderlineStyleAttributeName, NSInteger{NSUnderlineStyleSingle}, range);
}

} // namespace zov_help

using zov_help::Highlight;
using zov_help::Occurrence;
using zov_help::ShowStyled;
using zov_help::TextOfKey;

// ---- reset, step 1 ---------------------------------------------------------

QVIpcResetAlertViewControllerRef QVIpcResetAlertViewController::initWithDefaultNibWithBundle(
    const std::shared_ptr<NSBundle> &bundle)
{
    return std::make_shared<QVIpcResetAlertViewController>("Reset", bundle);
}

void QVIpcResetAlertViewController::oneTimeInit()
{
    // The default colour goes on before the styled text, so the highlight colour is not painted
    // over.
    QVIpcTools::setAllTextOfViewInDefaultTextColor(view());
    auto text = TextOfKey("Registed_Text");
    // Only the first occurrence of the link wording is underlined; the last occurrence of the
    // button wording is only coloured.
    Highlight(text, "Registed_Link", Occurrence::First, YES);
    Highlight(text, "Registed_Button", Occurrence::Last, NO);
    ShowStyled(labelTextStep01.lock(), *text);
    if (auto label = labelTitleStep01.lock()) label->setStringValue(zov::Localized("Registed_Title"));
    if (auto button = buttonStep01.lock()) button->setTitle(zov::Localized("Registed_Button"));
    if (auto link = labelLinkToStep02.lock()) {
        link->setStringValue("");
        // The link label shows no text of its own; a click on it leads to actionLinkToImage with
        // this controller as the holder.
        link->setActionWithObject("actionLinkToImage:", shared_from_this());
    }
}

void QVIpcResetAlertViewController::actionStep01Button(const std::shared_ptr<NSObject> &)
{
    sendMessageToDelegate("QVIpcResetAlertViewMsg_Close");
}

void QVIpcResetAlertViewController::actionLinkToImage(const std::shared_ptr<NSObject> &)
{
    sendMessageToDelegate("QVIpcResetAlertViewMsg_Image");
}

// ---- reset description -----------------------------------------------------

QVIpcResetDescriptionViewController::QVIpcResetDescriptionViewController(const NSString &nibName,
                                                                         const std::shared_ptr<NSBundle> &bundle)
    : QVIpcViewController(nibName, bundle)
{
    auto with = TextOfKey("Registed_Description");
    Highlight(with, "Registed_Description_Retry", Occurrence::Last, NO);
    Highlight(with, "Registed_Description_Reset Button", Occurrence::First, NO);
    _attrStringWithResetButton = std::make_shared<NSAttributedString>(*with);
    auto without = TextOfKey("Registed without Retry_Description");
    Highlight(without, "Registed without Retry_Description_Reset Button", Occurrence::First, NO);
    _attrStringWithoutResetButton = std::make_shared<NSAttributedString>(*without);
    // The raw pointer always points into one of the two texts this controller owns, so it lives as
    // long as they do.
    _attrStringToShow = _attrStringWithResetButton.get();
    _shouldShowResetButton = YES;
}

QVIpcResetDescriptionViewControllerRef QVIpcResetDescriptionViewController::initWithDefaultNibWithBundle(
    const std::shared_ptr<NSBundle> &bundle)
{
    return std::make_shared<QVIpcResetDescriptionViewController>("ResetImage", bundle);
}

void QVIpcResetDescriptionViewController::oneTimeInit()
{
    QVIpcTools::setAllTextOfViewInDefaultTextColor(view());
    if (auto button = buttonRetry.lock()) button->setTitle(zov::Localized("Registed_Button_Retry"));
    if (auto button = buttonClose.lock()) button->setTitle(zov::Localized("Registed_Button_Close"));
}

void QVIpcResetDescriptionViewController::setUIType_WithRetryButton()
{
    _attrStringToShow = _attrStringWithResetButton.get();
    _shouldShowResetButton = YES;
    // A view that is not loaded or not in a superview is not updated now; addViewToSuperview shows
    // the choice later.
    if (isViewLoaded() && view()->superview()) _updateUI();
}

void QVIpcResetDescriptionViewController::setUIType_WithoutRetryButton()
{
    _attrStringToShow = _attrStringWithoutResetButton.get();
    _shouldShowResetButton = NO;
    if (isViewLoaded() && view()->superview()) _updateUI();
}

void QVIpcResetDescriptionViewController::addViewToSuperview(const NSViewRef &superview)
{
    QVIpcViewController::addViewToSuperview(superview);
    _updateUI();
}

void QVIpcResetDescriptionViewController::_updateUI()
{
    // Field and button changes are made on the main thread, so calls from other threads are sent
    // there.
    if (!zov::IsMainThread()) {
        auto me = self<QVIpcResetDescriptionViewController>();
        zov::DispatchMain([me] { me->_updateUI(); });
        return;
    }
    ShowStyled(labelText.lock(), *_attrStringToShow);
    if (auto button = buttonRetry.lock()) button->setHidden(!_shouldShowResetButton);
}

void QVIpcResetDescriptionViewController::actionClose(const std::shared_ptr<NSObject> &)
{
    sendMessageToDelegate("QVIpcResetDescriptionViewMsg_Close");
}

void QVIpcResetDescriptionViewController::actionRetry(const std::shared_ptr<NSObject> &)
{
    sendMessageToDelegate("QVIpcResetDescriptionViewMsg_Retry");
}

// ---- camera unlisted -------------------------------------------------------

QVIpcAlertCameraUnlistedViewControllerRef QVIpcAlertCameraUnlistedViewController::initWithDefaultNibWithBundle(
    const std::shared_ptr<NSBundle> &bundle)
{
    return std::make_shared<QVIpcAlertCameraUnlistedViewController>("CameraUnlisted", bundle);
}

void QVIpcAlertCameraUnlistedViewController::oneTimeInit()
{
    QVIpcTools::setAllTextOfViewInDefaultTextColor(view());
    auto title = labelTitle.lock();
    if (title) title->setStringValue(zov::Localized("Cannot Find Your Camera_Title"));
    if (auto button = buttonRetry.lock()) button->setTitle(zov::Localized("Cannot Find Your Camera_Button"));
    // The title gets its own colour after the default colour has been applied.
    if (title) ZovTools::setTextFieldTextColor(title, ZovTools::colorWithRedGreenBlue(33, 165, 221));
}

void QVIpcAlertCameraUnlistedViewController::actionRetry(const std::shared_ptr<NSObject> &)
{
    // The view leaves its superview before the delegate hears of the retry.
    removeViewFromSuperview();
    sendMessageToDelegate("QVIpcAlertCameraUnlistedViewMsg_Retry");
}

void QVIpcAlertCameraUnlistedViewController::handleSetFrameAtViewWithRect(const ZovViewRef &view, NSRect rect)
{
    // Any rect other than kFrame snaps the view back to kFrame. An equal rect, or a null view,
    // changes nothing.
    if (!(rect == kFrame) && view) view->setFrame(kFrame);
}
