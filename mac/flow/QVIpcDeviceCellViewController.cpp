/*
 * Shows one camera as a list row. The setters store the name, MAC and IP as given and put a shown
 * form of each into the nib's text fields. `initViewContent` wires the radio checkbox to
 * `actionCheckBoxClicked`, which passes the row to the action and holder set by
 * `setCheckBoxActionWithObject`. Every outlet is reached through a weak pointer, so a missing or
 * unloaded outlet turns that step into a no-op.
 */
#include "mac/flow/QVIpcDeviceCellViewController.h"
#include "mac/flow/QVFlowViews.h"

#include "mac/platform/appkit/NSAttributedString.h"
#include "mac/platform/appkit/NSFont.h"
#include "mac/platform/appkit/NSImage.h"
#include "mac/uikit/ZovTextCut.h"
#include "mac/uikit/ZovTools.h"

QVIpcDeviceCellViewController::QVIpcDeviceCellViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle)
    : QVViewController(nibName, bundle) {}

std::shared_ptr<QVIpcDeviceCellViewController>
QVIpcDeviceCellViewController::initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle) {
    return std::make_shared<QVIpcDeviceCellViewController>("DeviceCell", bundle);
}

void QVIpcDeviceCellViewController::oneTimeInit() {
    // Dark gray 38,38,38; `showText` sets the same color again each time a text is shown.
    auto gray = ZovTools::colorWithRedGreenBlue(38, 38, 38);
    for (const auto &field : {textDevName(), textDevIP(), textDevMAC()})
        if (field) ZovTools::setTextFieldTextColor(field, gray);
}

void QVIpcDeviceCellViewController::initViewContent() {
    auto box = checkBox();
    if (!box) return;
    box->setImageNameEnChkEnNchkDisChkDisNchk("Radio Checked", "Radio Unchecked", "Radio Checked", "Radio Unchecked");
    // The checkbox calls this row rather than the holder, so the row itself is what the holder
    // receives. `shared_from_this` needs the row to be owned by a `shared_ptr`, as
    // `initWithDefaultNibWithBundle` makes it.
    box->setActionHolder("actionCheckBoxClicked", std::static_pointer_cast<NSObject>(shared_from_this()));
}

void QVIpcDeviceCellViewController::setCheckBoxActionWithObject(SEL action, const std::shared_ptr<NSObject> &holder) {
    // An empty action string makes every later click do nothing.
    _theCheckboxAction = std::string(action);
    _theCheckboxActionHolder = holder;
}

void QVIpcDeviceCellViewController::actionCheckBoxClicked() {
    auto holder = _theCheckboxActionHolder.lock();
    // The holder is held weakly: once it is gone, clicks are dropped.
    if (!holder || _theCheckboxAction.empty()) return;
    holder->performSelectorWithObject(_theCheckboxAction, std::static_pointer_cast<NSObject>(shared_from_this()));
}

void QVIpcDeviceCellViewController::setSelectionEnabled(BOOL enabled) {
    if (auto box = checkBox()) box->setEnabled(enabled);
}

void QVIpcDeviceCellViewController::setCheck(BOOL checked) {
    if (auto box = checkBox()) box->setChecked(checked);
}

BOOL QVIpcDeviceCellViewController::isChecked() const {
    auto box = checkBox();
    return box ? box->isChecked() : NO;
}

double QVIpcDeviceCellViewController::textWidthWithString(const NSString &text) {
    NSAttributes attributes;
    // If the font is not found, the attributes stay empty and the width is measured without a
    // font.
    if (auto font = NSFont::fontWithNameSize("Helvetica", 14)) attributes[NSFontAttributeName] = font;
    return sizeWithAttributes(text, attributes).width;
}

NSString QVIpcDeviceCellViewController::shownName(const NSString &name) {
    if (name.isNil()) return name;
    // A name exactly 88 points wide still counts as fitting and is returned whole.
    if (textWidthWithString(name) <= kNameWidth) return name;
    // The measuring function is passed in, so the cut is judged by the same Helvetica 14 width.
    return zov::CutShort(name, kNameWidth, &textWidthWithString);
}

NSString QVIpcDeviceCellViewController::shownMAC(const NSString &mac) {
    std::u16string shown;
    const NSString upper = mac.uppercaseString();
    // Upper-casing happens before the filter, so "aa:bb-cc" becomes "AABBCC".
    for (unichar c : upper.characters())
        if (c != u'-' && c != u':') shown.push_back(c);
    // A nil MAC gives nil rather than an empty text; `showText` then shows "".
    return mac.isNil() ? NSString() : NSString(std::move(shown));
}

void QVIpcDeviceCellViewController::showText(const std::shared_ptr<NSTextField> &field, const NSString &text) {
    if (field) {
        field->setStringValue(text.isNil() ? NSString("") : text);
        ZovTools::setTextFieldTextColor(field, ZovTools::colorWithRedGreenBlue(38, 38, 38));
    }
    // The view is redrawn even when the field outlet is missing.
    if (auto view = QVLoadedView(*this)) view->setNeedsDisplay(YES);
}

void QVIpcDeviceCellViewController::setDeviceName(const NSString &name) {
    // The stored name is the uncut text, so `deviceName()` returns it whole, not the shortened
    // shown form.
    _deviceName = name;
    showText(textDevName(), shownName(name));
}

void QVIpcDeviceCellViewController::setDeviceMAC(const NSString &mac) {
    _deviceMAC = mac;
    showText(textDevMAC(), shownMAC(mac));
}

void QVIpcDeviceCellViewController::setDeviceIP(const NSString &ip) {
    _deviceIP = ip;
    showText(textDevIP(), ip);
}

void QVIpcDeviceCellViewController::setOdd() {
    if (auto bg = background()) bg->setImage(NSImage::imageNamed("Table Item Odd"));
}

void QVIpcDeviceCellViewController::setEven() {
    if (auto bg = background()) bg->setImage(NSImage::imageNamed("Table Item Even"));
}

void QVIpcDeviceCellViewController::setMerivaneBinded(BOOL binded) {
    _isMerivaneBinded = binded;
    // The bound flag is stored even when the status image outlet is missing.
    if (auto image = imageMerivaneBindStatus())
        image->setImage(NSImage::imageNamed(binded ? "Camera Registed" : "Camera Free"));
}
