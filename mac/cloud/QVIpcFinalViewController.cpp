// The final pages' shared behaviour: preview, rename, shortcut, remove-cable
// overlay, Escape.
#include "mac/cloud/QVIpcFinalViewController.h"

#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "mac/cloud/QVIpcCameraExistanceTool.h"
#include "mac/cloud/QVIpcCameraNameConfig.h"
#include "mac/cloud/QVIpcRemoveCableViewController.h"
#include "mac/platform/NSFileManager.h"
#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSFont.h"
#include "mac/platform/appkit/NSWindow.h"
#include "mac/platform/dispatch.h"
#include "mac/protocols/QVBrovMTKMjpegStreamer.h"
#include "platform/gfx/paint.h"
#include "platform/shell/desktop.h"
#include "mac/uikit/QVIpcTools.h"
#include "mac/uikit/QVOutlets.h"
#include "mac/uikit/ZovTools.h"
#include "settings/settings.h"

namespace {

// Shared by every final page and every preview thread. 0 means no stream: the preview thread then
// only waits in 0.1 s rounds. A new port is picked up only when the next streamer is made.
std::atomic<std::uint32_t> gStreamPort{8080};

// One second is the limit for connecting and for each frame fetch. It bounds how long a cancelled
// preview thread can still be inside a call.
constexpr timeval kStreamTimeout{1, 0};
// The pause after a failed connect, or while the port is 0, before the next try.
constexpr double kRetryPause = 0.1;
// The pause between two frame rounds, so a fast stream does not spin the thread.
constexpr double kRoundPause = 0.01;

using qvoutlet::SetText;
using qvoutlet::Show;

// Rejects nil, empty, "." and "..", and any name with '/' or NUL, so folder + "/" + name + ".app"
// names an item directly inside the folder. For example "My Cam" passes and "a/b" fails.
BOOL HasNoPathParts(const NSString &name)
{
    if (name.isNil() || name.length() == 0) return NO;
    const std::string text = name.UTF8String();
    return text != "." && text != ".." && text.find('/') == std::string::npos &&
           text.find('\0') == std::string::npos;
}

// The picture at the size the picture view (which scales proportionally)
// draws it, so that the view draws it one to one: a bilinear scale here
// costs less than the view's filtered scale at every draw.
corvex::gfx::Surface FittedToView(corvex::gfx::Surface pixels, int fitWidth, int fitHeight)
{
    // A view size of zero or less leaves the picture as decoded.
    if (fitWidth <= 0 || fitHeight <= 0) return pixels;
    // The scale fits the whole picture inside the view. For example, 640x480 into 320x200 gives
    // min(0.5, 0.4167) = 0.4167, so the result is lround(266.7) = 267 by 200.
    const double fit = std::min(static_cast<double>(fitWidth) / pixels.Width(),
                                static_cast<double>(fitHeight) / pixels.Height());
    const int width = std::max(1, static_cast<int>(std::lround(pixels.Width() * fit)));
    const int height = std::max(1, static_cast<int>(std::lround(pixels.Height() * fit)));
    // A picture that is already the fitted size is returned as it is, without a second surface.
    if (width == pixels.Width() && height == pixels.Height()) return pixels;
    corvex::gfx::Surface scaled(width, height);
    // If the scaled surface cannot be made, the unscaled picture is still shown.
    if (!scaled.Valid()) return pixels;
    corvex::gfx::DrawImage(corvex::gfx::Canvas::Of(scaled), {0, 0, width, height}, pixels, pixels.Bounds(),
                           corvex::gfx::Interpolation::Bilinear);
    return scaled;
}

} // namespace

// ---- free helpers ------------------------------------------------------------------------

NSImageRef QVIpcPreviewImageFromJpeg(const NSData &jpeg, int fitWidth, int fitHeight)
{
    // Nil or empty data returns no picture before a decoder handle is made.
    if (jpeg.isNil() || jpeg.length() == 0) return nullptr;
    tjhandle tj = tjInitDecompress();
    if (!tj) return nullptr;
    NSImageRef image;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    const auto size = static_cast<unsigned long>(jpeg.length());
    // Only the header is read first. A zero size or a side above kQVPreviewMaxSide skips the
    // decode and yields no picture.
    if (tjDecompressHeader3(tj, jpeg.bytes(), size, &width, &height, &subsampling, &colorspace) == 0 && width > 0 &&
        height > 0 && width <= kQVPreviewMaxSide && height <= kQVPreviewMaxSide) {
        // The decoder's smallest scale that still covers the picture view:
        // a smaller picture to decode, to keep and to draw.
        int outWidth = width, outHeight = height;
        if (fitWidth > 0 && fitHeight > 0) {
            int count = 0;
            const tjscalingfactor *factors = tjGetScalingFactors(&count);
            // Keeps the covering size with the fewest pixels. For example, a 1920x1080 picture and
            // a 320x180 view: the factor 1/4 gives 480x270, which covers the view, while 1/8 gives
            // 240x135, which does not. Factors above 1 never win, because the starting size is the
            // full picture.
            for (int i = 0; factors && i < count; ++i) {
                const int w = TJSCALED(width, factors[i]), h = TJSCALED(height, factors[i]);
                if (w >= fitWidth && h >= fitHeight && w * h < outWidth * outHeight) {
                    outWidth = w;
                    outHeight = h;
                }
            }
        }
        // The surface is sized to the chosen decode size, and tjDecompress2 writes into it row by
        // row using the surface's stride as the pitch.
        corvex::gfx::Surface pixels(outWidth, outHeight);
        // BGRA is the surface's byte order; the decoder sets alpha to 255.
        // Any warning (a truncated or damaged picture) stops the decode and
        // the picture is not shown.
        if (pixels.Valid() &&
            tjDecompress2(tj, jpeg.bytes(), size, reinterpret_cast<unsigned char *>(pixels.Row(0)), outWidth,
                          pixels.Stride(), outHeight, TJPF_BGRA, TJFLAG_STOPONWARNING) == 0) {
            // Marked dirty after the decoder wrote straight into the rows.
            pixels.MarkDirty();
            image = std::make_shared<NSImage>(FittedToView(std::move(pixels), fitWidth, fitHeight));
        }
    }
    // The handle is destroyed on every path once it was made, including a failed header or decode.
    tjDestroy(tj);
    return image;
}

NSString QVIpcCameraWebAddress(const NSString &ip, std::uint64_t webPort)
{
    // Returns an empty string unless ip is a valid IPv4 address.
    if (!ZovTools::stringIsValidIPv4(ip)) return NSString();
    const std::uint64_t value = ZovTools::integerFromIPString(ip);
    const std::uint64_t first = value >> 24;
    // The top byte is the first octet: 0, 127 and 224 or above give no address.
    if (first == 0 || first == 127 || first >= 224) return NSString();
    // Only ports 1 to 65535 give an address.
    if (webPort == 0 || webPort > 65535) return NSString();
    std::string text = "http://" + ip.UTF8String();
    if (webPort != 80) text += ":" + std::to_string(webPort);
    return NSString::stringWithUTF8(text);
}

BOOL QVIpcCopyLauncherToFolder(const NSString &source, const NSString &folder, const NSString &name)
{
    // The name is checked before any path is built, and a nil source or an empty folder returns
    // NO.
    if (!HasNoPathParts(name) || source.isNil() || folder.isNil() || folder.length() == 0) return NO;
    // Folder F and name N give F/N.app.
    const NSString destination = NSString::stringWithUTF8(folder.UTF8String() + "/" + name.UTF8String() + ".app");
    return NSFileManager::defaultManager()->copyItemAtPathToPathError(source, destination, nullptr);
}

NSAttributedStringRef QVIpcFinalLinkSentence(const NSString &sentence, const NSString &link)
{
    // A nil sentence becomes empty text, so the result is never null.
    auto text = std::make_shared<NSMutableAttributedString>(sentence.isNil() ? NSString("") : sentence);
    const NSString plain = text->string();
    const std::u16string_view whole = plain.characters();
    const std::u16string_view words = link.isNil() ? std::u16string_view() : link.characters();
    // Only the first occurrence of the link's words is styled. An empty or nil link, or words that
    // are not found, leave the sentence unstyled.
    const std::size_t at = words.empty() ? std::u16string_view::npos : whole.find(words);
    if (at != std::u16string_view::npos) {
        // Positions and lengths are in UTF-16 units, the same units NSRange uses. For example,
        // "Visit the portal now" with "portal" gives the range 10 to 16.
        const NSRange range = NSMakeRange(at, words.size());
        text->addAttributeValueRange(NSForegroundColorAttributeName, ZovTools::colorWithRedGreenBlue(33, 165, 221),
                                     range);
        text->addAttributeValueRange(NSUnderlineStyleAttributeName, NSInteger{NSUnderlineStyleSingle}, range);
    }
    return text;
}

void QVIpcFinalLinkInSentence(const std::shared_ptr<NSTextField> &sentence, const std::shared_ptr<NSTextField> &link)
{
    // Does nothing unless both fields exist.
    if (!sentence || !link) return;
    auto text = std::make_shared<NSMutableAttributedString>(NSString(""));
    text->setAttributedString(*QVIpcFinalLinkSentence(sentence->stringValue(), link->stringValue()));
    // The words around the link keep the sentence's own colour.
    if (auto colour = sentence->textColor()) {
        NSRange range;
        // Walks the attribute runs from the start. Each run without the underline is a run outside
        // the link, and it gets the sentence's colour.
        for (NSUInteger at = 0; at < text->length(); at = range.location + range.length) {
            const auto attributes = text->attributesAtIndexEffectiveRange(at, &range);
            // A run of length zero would never move at forward, so the walk stops there.
            if (range.length == 0) break;
            if (!attributes.count(NSUnderlineStyleAttributeName))
                text->addAttributeValueRange(NSForegroundColorAttributeName, colour, range);
        }
    }
    sentence->setAttributedStringValue(text);
    // The link field keeps its place and its action over the styled words but draws no text of its
    // own.
    link->setStringValue("");
}

void QVIpcFinalOpenPortal() { ZovTools::openWebSite(ZovTools::localize("VELMORA Merivane website")); }

// ---- the page --------------------------------------------------------------------------------

// The newest picture of a preview thread, waiting for the main queue: one
// block at a time is queued, and a newer picture replaces one not yet shown.
struct QVIpcFinalViewController::FrameSlot {
    // Guards image and queued, which the preview thread and the main queue both use.
    std::mutex mutex;
    // Only the newest undisplayed picture; a newer one replaces it.
    NSImageRef image;
    // True while a main-queue block for this slot is pending, so each slot has at most one queued
    // block.
    bool queued = false;
    int fitWidth = 0, fitHeight = 0; // the picture view's size when the thread started
};

// The examiner's type is the device-name rule. It is used by controlTextDidChange and by
// actionStartConfigDeviceName.
QVIpcFinalViewController::QVIpcFinalViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle,
                                                   const QVIpcFinalMessages &messages)
    : QVIpcViewController(nibName, bundle), _messages(messages),
      _cameraNameCheck(QVIpcStringExaminer::initWithType(QVIpcStringExaminer::kTypeDeviceName))
{
}

QVIpcFinalViewController::~QVIpcFinalViewController()
{
    // Cancelling only sets the thread's flag; its loop checks the flag once per round.
    if (_hdlThreadGetVideo) _hdlThreadGetVideo->cancel();
}

// A static setter: it changes the port for every final page, including a preview thread that is
// already running when it makes its next streamer.
void QVIpcFinalViewController::setStreamPort(std::uint32_t port) { gStreamPort = port; }
std::uint32_t QVIpcFinalViewController::streamPort() { return gStreamPort; }

// The four setters and the getters below lock _lock, because the preview thread, the rename thread
// and the overlay set-up read these values.
void QVIpcFinalViewController::setKesl(const std::shared_ptr<QVKesl> &kesl)
{
    std::lock_guard hold(_lock);
    _kesl = kesl;
}

void QVIpcFinalViewController::setWebAccount(const NSString &account)
{
    std::lock_guard hold(_lock);
    _webAccount = account;
}

void QVIpcFinalViewController::setWebPassword(const NSString &password)
{
    std::lock_guard hold(_lock);
    _webPassword = password;
}

void QVIpcFinalViewController::storeDeviceInfo(const QVKeslDeviceInfoRef &info)
{
    std::lock_guard hold(_lock);
    _deviceInfo = info;
}

std::shared_ptr<QVKesl> QVIpcFinalViewController::kesl() const
{
    std::lock_guard hold(_lock);
    return _kesl;
}

QVKeslDeviceInfoRef QVIpcFinalViewController::deviceRecord() const
{
    std::lock_guard hold(_lock);
    return _deviceInfo;
}

NSString QVIpcFinalViewController::webAccount() const
{
    std::lock_guard hold(_lock);
    return _webAccount;
}

NSString QVIpcFinalViewController::webPassword() const
{
    std::lock_guard hold(_lock);
    return _webPassword;
}

BOOL QVIpcFinalViewController::isRenaming() const
{
    // True from the start of a rename until its thread finishes, which is just before _renameEnded
    // is queued.
    return _hdlThreadSetCameraName && !_hdlThreadSetCameraName->isFinished();
}

BOOL QVIpcFinalViewController::isEditingName() const
{
    auto input = _inputCameraName.lock();
    return input && !input->isHidden();
}

BOOL QVIpcFinalViewController::isRemoveCableShown() const
{
    // The overlay counts as shown only when its view is loaded and attached to a superview.
    if (!_removeCableViewController || !_removeCableViewController->isViewLoaded()) return NO;
    auto overlay = _removeCableViewController->view();
    return overlay && overlay->superview() != nullptr;
}

// ---- set-up and show -----------------------------------------------------------------------

void QVIpcFinalViewController::oneTimeInit()
{
    // The default text colour is applied before the title and the tips get their own colours, so
    // those later colours win.
    QVIpcTools::setAllTextOfViewInDefaultTextColor(view());
    if (auto box = _checkboxShortcut.lock())
        box->setImageNameEnChkEnNchkDisChkDisNchk("Checkbox Checked", "Checkbox Unchecked", "Checkbox Checked",
                                                  "Checkbox Unchecked");
    _setEditImages(NO);
    if (auto edit = _buttonEditCameraName.lock()) edit->setActionWithObject("actionStartEditCameraName:", me());
    if (auto cancel = _buttonEditCameraNameCancel.lock()) {
        cancel->setImageNameMouseInMouseOutDisabledClicked("Cross In", "Cross Out", "Cross Out", "Cross Press");
        cancel->setActionWithObject("actionCancelEditCameraName:", me());
    }
    ZovTools::setTextFieldTextColor(_labelTitle.lock(), ZovTools::colorWithRedGreenBlue(33, 165, 221));
    if (auto tip = _labelWifiTip.lock()) {
        auto text = std::make_shared<NSMutableAttributedString>(NSString(""));
        if (auto value = tip->attributedStringValue()) text->setAttributedString(*value);
        // 5 is the length of "Note:". The word keeps its place and takes an orange, bold look only
        // when it is found.
        const std::size_t at = text->string().characters().find(u"Note:");
        if (at != std::u16string_view::npos) {
            const NSRange range = NSMakeRange(at, 5);
            text->addAttributeValueRange(NSForegroundColorAttributeName, ZovTools::colorWithRedGreenBlue(243, 152, 0),
                                         range);
            text->addAttributeValueRange(NSFontAttributeName, NSFont::fontWithNameSize("Helvetica Bold", 14), range);
        }
        tip->setAttributedStringValue(text);
    }
    // The page's own hook runs last, so it sees the view already set up.
    finalOneTimeInit();
}

void QVIpcFinalViewController::addViewToSuperview(const NSViewRef &superview)
{
    QVIpcViewController::addViewToSuperview(superview);
    if (!isViewLoaded() || !view()) return;
    // The data request goes out before the preview starts; _startVideo reads the record and the
    // web account as they stand after the request.
    sendMessageToDelegate(_messages.dataRequest);
    _startVideo();
    // The shortcut checkbox is checked again on every show, whatever was chosen last time.
    if (auto box = _checkboxShortcut.lock()) box->setChecked(YES);
    finalShowAfterCheckbox();
    _closeEditWithRecordName();
    finalShowAfterName();
    Show(_labelWifiTip, NO);
    const QVKeslDeviceInfoRef info = deviceRecord();
    // The record's flag decides the overlay: if it is set, the overlay is raised (or refreshed);
    // if not, an overlay left from an earlier show is taken off.
    if (info && info->getExtInfoWithName(kQVExtInfoShouldRemoveCable))
        _raiseRemoveCableView_MainThread();
    else if (isRemoveCableShown())
        _takeRemoveCableOff();
}

void QVIpcFinalViewController::removeViewFromSuperview()
{
    // The preview thread is cancelled before the base takes the view away, so no frame reaches a
    // page that is off screen.
    _stopVideo();
    QVIpcViewController::removeViewFromSuperview();
}

// The editor closed on the record's name (a show).
void QVIpcFinalViewController::_closeEditWithRecordName()
{
    _setEditImages(NO);
    if (auto edit = _buttonEditCameraName.lock()) {
        edit->setImage(NSImage::imageNamed("Edit Out"));
        edit->setEnabled(YES);
    }
    Show(_buttonEditCameraNameCancel, NO);
    const QVKeslDeviceInfoRef info = deviceRecord();
    const NSString name = info ? info->deviceName() : NSString("");
    SetText(_inputCameraName, name);
    // The last legal string is what controlTextDidChange falls back to, so the editor starts from
    // the record's name.
    _cameraNameCheck->setLastLegalString(name);
    Show(_inputCameraName, NO);
    _setLabelCameraName(name);
    Show(_labelCameraName, YES);
}

void QVIpcFinalViewController::_setLabelCameraName(const NSString &name)
{
    auto label = _labelCameraName.lock();
    if (!label) return;
    // A nil name shows as empty text, cut to the label's width in Helvetica 14.
    label->setStringValue(ZovTools::stringCutShortWithWidthInFontNameSize(name.isNil() ? NSString("") : name,
                                                                          label->frame().size.width, "Helvetica", 14));
    ZovTools::setTextFieldTextColor(label, ZovTools::colorWithRedGreenBlue(38, 38, 38));
}

void QVIpcFinalViewController::_setEditImages(BOOL editing)
{
    auto edit = _buttonEditCameraName.lock();
    if (!edit) return;
    if (editing)
        edit->setImageNameMouseInMouseOutDisabledClicked("OK In", "OK Out", "OK Out", "OK Pressed");
    else
        edit->setImageNameMouseInMouseOutDisabledClicked("Edit In", "Edit Out", "Edit Out", "Edit On");
}

// ---- the preview -----------------------------------------------------------------------------

void QVIpcFinalViewController::_startVideo()
{
    // At most one preview thread per page: the previous one is cancelled before a new one starts.
    _stopVideo();
    const QVKeslDeviceInfoRef info = deviceRecord();
    const NSString account = webAccount();
    const NSString password = webPassword();
    auto slot = std::make_shared<FrameSlot>();
    if (auto frame = _imageVideoFrame.lock()) {
        // The view size is taken once per show; a resize during the show does not change the
        // decode size.
        slot->fitWidth = static_cast<int>(frame->bounds().size.width);
        slot->fitHeight = static_cast<int>(frame->bounds().size.height);
    }
    auto page = me();
    // The thread keeps the page until it ends, at most one stream time-out
    // after it was cancelled.
    _hdlThreadGetVideo = NSThread::initWithBlock([page, info, account, password, slot] {
        // The thread passes itself in, so _showFrame can tell frames of this show from frames of
        // an earlier one.
        page->_threadFetchJpegStream(NSThread::currentThread(), info, account, password, slot);
    });
    _hdlThreadGetVideo->setName("final page preview");
    _hdlThreadGetVideo->start();
}

void QVIpcFinalViewController::_stopVideo()
{
    if (!_hdlThreadGetVideo) return;
    _hdlThreadGetVideo->cancel();
    _hdlThreadGetVideo = nullptr;
}

void QVIpcFinalViewController::_threadFetchJpegStream(const std::shared_ptr<NSThread> &thread,
                                                      const QVKeslDeviceInfoRef &info, const NSString &account,
                                                      const NSString &password,
                                                      const std::shared_ptr<FrameSlot> &slot)
{
    // Weak, so a block queued for the main queue never keeps the page alive.
    std::weak_ptr<QVIpcFinalViewController> page = me();
    std::shared_ptr<QVBrovMTKMjpegStreamer> streamer;
    while (!thread->isCancelled()) {
        // The IP is read from the record each round, so a changed address leads to a new
        // connection.
        const NSString ip = info ? info->deviceIp() : NSString("");
        if (gStreamPort == 0) {
            // No stream at all (pages shown without a camera).
            NSThread::sleepForTimeInterval(kRetryPause);
            continue;
        }
        // A new streamer is made when there is none or when the IP differs; otherwise the open
        // stream is reused.
        if (!streamer || !streamer->IP().isEqualToString(ip)) {
            streamer = QVBrovMTKMjpegStreamer::init();
            if (streamer) {
                streamer->setPort(gStreamPort);
                streamer->setIP(ip);
                streamer->setUsername(account);
                streamer->setPassword(password);
            }
            // On a failed start the streamer is dropped, the thread waits kRetryPause and tries
            // again next round.
            if (!streamer || !streamer->startStreamingWithTimeout(kStreamTimeout)) {
                streamer = nullptr;
                NSThread::sleepForTimeInterval(kRetryPause);
                continue;
            }
        }
        // Each fetch waits at most one second, and the picture is decoded to the view size taken
        // at the start.
        NSImageRef image = QVIpcPreviewImageFromJpeg(streamer->fetchJpegDataWithTimeout(kStreamTimeout),
                                                     slot->fitWidth, slot->fitHeight);
        if (!image) {
            // A stream that stopped or sent a damaged picture: a new
            // connection next round; the last good picture stays up.
            streamer = nullptr;
        } else if (!thread->isCancelled()) {
            // This coalesces frames. For example, if three pictures arrive before the main queue
            // runs, the first queues one block and the next two only replace slot->image, so a
            // single block shows the newest picture.
            bool queue = false;
            {
                std::lock_guard hold(slot->mutex);
                slot->image = std::move(image);
                queue = !slot->queued;
                slot->queued = true;
            }
            if (queue)
                dispatch_async(dispatch_get_main_queue(), [page, thread, slot] {
                    if (auto p = page.lock()) p->_showFrame(thread, slot);
                });
        }
        // The round pause applies after every round, whether or not a picture came.
        NSThread::sleepForTimeInterval(kRoundPause);
    }
}

// Runs on the main queue. It takes the slot's picture and clears queued, so the next picture
// queues a new block.
void QVIpcFinalViewController::_showFrame(const std::shared_ptr<NSThread> &thread,
                                          const std::shared_ptr<FrameSlot> &slot)
{
    NSImageRef image;
    {
        std::lock_guard hold(slot->mutex);
        image = std::move(slot->image);
        slot->queued = false;
    }
    // A thread of an earlier show never touches the page.
    if (!image || thread != _hdlThreadGetVideo || thread->isCancelled()) return;
    if (auto frame = _imageVideoFrame.lock()) {
        frame->setImage(image);
        // Counted only when a picture reaches the view.
        ++_framesShown;
    }
}

// ---- renaming ----------------------------------------------------------------------------------

void QVIpcFinalViewController::controlTextDidChange(const NSNotificationRef &)
{
    auto input = _inputCameraName.lock();
    if (!input) return;
    // Each edit is checked against the device-name rule. A text the rule refuses is replaced by
    // the last text it accepted, so the field never holds a refused name.
    if (!_cameraNameCheck->isNewStringLegal(input->stringValue()))
        input->setStringValue(_cameraNameCheck->lastLegalString());
}

void QVIpcFinalViewController::actionStartEditCameraName(const std::shared_ptr<NSObject> &sender)
{
    // The same button commits while the editor is open, which is why it shows the OK images during
    // editing.
    if (isEditingName()) {
        actionStartConfigDeviceName(sender);
        return;
    }
    _setEditImages(YES);
    if (auto edit = _buttonEditCameraName.lock()) {
        edit->setImage(NSImage::imageNamed("OK In"));
        edit->setNeedsDisplay(YES);
    }
    if (auto cancel = _buttonEditCameraNameCancel.lock()) {
        cancel->setHidden(NO);
        cancel->setImage(NSImage::imageNamed("Cross Out"));
        cancel->setNeedsDisplay(YES);
    }
    Show(_labelCameraName, NO);
    auto input = _inputCameraName.lock();
    const QVKeslDeviceInfoRef info = deviceRecord();
    const NSString name = info ? info->deviceName() : NSString("");
    if (input) {
        input->setHidden(NO);
        input->setStringValue(name);
        // The editor takes the keyboard focus when it is in a window.
        if (auto window = input->window()) window->makeFirstResponder(input);
    }
    // The rule restarts from the record's name, not from what was typed in an earlier edit.
    _cameraNameCheck->setLastLegalString(name);
    finalEditStarted();
}

void QVIpcFinalViewController::actionCancelEditCameraName(const std::shared_ptr<NSObject> &)
{
    _setEditImages(NO);
    auto edit = _buttonEditCameraName.lock();
    if (edit) edit->setImage(NSImage::imageNamed("Edit Out"));
    Show(_buttonEditCameraNameCancel, NO);
    auto input = _inputCameraName.lock();
    if (input) {
        auto window = input->window();
        auto first = window ? window->firstResponder() : nullptr;
        auto editor = input->currentEditor();
        // While a field is being edited its window's first responder is the field editor, not the
        // field, so both are checked before focus moves to the page's view.
        if (first && (first == input || (editor && std::static_pointer_cast<NSObject>(editor) ==
                                                       std::static_pointer_cast<NSObject>(first))))
            window->makeFirstResponder(view());
    }
    auto label = _labelCameraName.lock();
    const NSString shown = label ? label->stringValue() : NSString("");
    // The editor is reset to the label's text, which is the last name shown on the page.
    SetText(_inputCameraName, shown);
    _cameraNameCheck->setLastLegalString(shown);
    Show(_inputCameraName, NO);
    Show(_labelCameraName, YES);
    // The edit button is enabled again, whatever state a rename left it in.
    if (edit) edit->setEnabled(YES);
}

void QVIpcFinalViewController::actionStartConfigDeviceName(const std::shared_ptr<NSObject> &sender)
{
    auto input = _inputCameraName.lock();
    if (!input) return;
    const NSString typed = input->stringValue();
    const QVKeslDeviceInfoRef info = deviceRecord();
    // An empty name, or the record's current name, only closes the editor; no rename thread
    // starts.
    if (typed.isNil() || typed.length() == 0 || (info && typed.isEqualToString(info->deviceName()))) {
        actionCancelEditCameraName(sender);
        return;
    }
    // Only a complete name that passes the rule as a whole goes out (the
    // editor may still hold a camera name that the rule does not take).
    if (!_cameraNameCheck->isStringComplete() || !QVIpcStringExaminer::isLegalDeviceName(typed)) return;
    // The label shows the typed name at once, before the camera answers.
    _setLabelCameraName(typed);
    Show(_labelCameraName, YES);
    Show(_inputCameraName, NO);
    // The hub is blocked until _renameEnded sends either unblock or the device-lost message.
    sendMessageToDelegate(_messages.block);
    auto page = me();
    const std::shared_ptr<QVKesl> client = kesl();
    const NSString account = webAccount();
    const NSString password = webPassword();
    // The block takes copies of the client, the record and the account, so the thread never reads
    // the page's fields.
    _hdlThreadSetCameraName = NSThread::initWithBlock([page, typed, client, info, account, password] {
        page->_threadConfigCameraName(typed, client, info, account, password);
    });
    _hdlThreadSetCameraName->setName("final page rename");
    _hdlThreadSetCameraName->start();
}

void QVIpcFinalViewController::_threadConfigCameraName(const NSString &name, const std::shared_ptr<QVKesl> &client,
                                                       const QVKeslDeviceInfoRef &info, const NSString &account,
                                                       const NSString &password)
{
    BOOL ok = YES;
    QVKeslDeviceInfoRef found;
    auto finder = client ? QVIpcCameraExistanceTool::initWithKesl(client) : nullptr;
    if (finder && info) {
        finder->setUsernamePassword(account, password);
        // The camera is looked up by the record's MAC address with the web account.
        found = finder->deviceInfoWithMacAddress(info->deviceMac());
    }
    // No camera found means ok is NO, and the hub gets the device-lost message.
    if (!found) {
        ok = NO;
    } else {
        auto tool = QVIpcCameraNameConfig::initWithKeslDeviceInfo(client, info);
        if (!tool)
            ok = NO;
        else
            tool->setCameraName(name); // a name the camera did not take still ends well
    }
    auto page = me();
    // The result goes back to the main queue, because _renameEnded changes views.
    dispatch_async(dispatch_get_main_queue(), [page, ok] { page->_renameEnded(ok); });
}

void QVIpcFinalViewController::_renameEnded(BOOL ok)
{
    const QVKeslDeviceInfoRef info = deviceRecord();
    // The label and the editor show the name the record holds now, not the typed name.
    const NSString name = info ? info->deviceName() : NSString("");
    SetText(_inputCameraName, name);
    _cameraNameCheck->setLastLegalString(name);
    _setLabelCameraName(name);
    // The cancel path closes the editor and the focus; a null sender is fine there, since it is
    // not read.
    actionCancelEditCameraName(nullptr);
    sendMessageToDelegate(ok ? NSString(_messages.unblock) : NSString("QVIpcViewGeneralMsg_DevLost"));
}

void QVIpcFinalViewController::performEscape(const std::shared_ptr<NSObject> &sender)
{
    // Escape only cancels an open name editor; otherwise it does nothing.
    if (isEditingName()) actionCancelEditCameraName(sender);
}

// ---- Finish ---------------------------------------------------------------------------------------

void QVIpcFinalViewController::_generateMerivaneShortcut()
{
    const NSString app = ZovTools::pwdWithAppName();
    // Without an app path there is no source, so no shortcut is made.
    if (app.isNil()) return;
    // The launcher inside this app's resources is the item that gets copied.
    const NSString source = NSString::stringWithUTF8(app.UTF8String() + "/Contents/Resources/Merivane.app");
    // The Desktop is always there on a Mac; here it is made where it is
    // missing. A folder that cannot be made or written is named in one line
    // on stderr; the page itself says nothing.
    const std::string desktop = corvex::Settings::Get().DesktopDir();
    // Nothing is copied when the Desktop folder is missing and cannot be made.
    if (corvex::shell::PrepareDesktopFolder(desktop) == corvex::shell::DesktopFolder::Missing) return;
    // Every failure of the copy is silent: an item of that name stays as it is.
    QVIpcCopyLauncherToFolder(source, NSString::stringWithUTF8(desktop), ZovTools::localize("Shortcut Name"));
}

void QVIpcFinalViewController::actionFinish(const std::shared_ptr<NSObject> &)
{
    // The hub's answer to "Finish" drops the page list: keep this page.
    auto keep = me();
    // The shortcut is made only while the checkbox is checked, and before the page's own finish
    // step and the "Finish" message.
    auto box = _checkboxShortcut.lock();
    if (box && box->isChecked()) _generateMerivaneShortcut();
    finalFinish();
    sendMessageToDelegate("Finish");
}

// ---- the remove-cable overlay -------------------------------------------------------------------------

void QVIpcFinalViewController::_raiseRemoveCableView_MainThread()
{
    // Any thread may call this; off the main thread it queues itself on the main queue and
    // returns.
    if (!ZovTools::isInMainThread()) {
        auto page = me();
        dispatch_async(dispatch_get_main_queue(), [page] { page->_raiseRemoveCableView_MainThread(); });
        return;
    }
    // The overlay is made once and reused. Its delegate is this page, so its messages come back to
    // informToSuperviewWithMessageFromSender.
    if (!_removeCableViewController) {
        _removeCableViewController = QVIpcRemoveCableViewController::initWithDefaultNibWithBundle(NSBundle::mainBundle());
        if (!_removeCableViewController) return;
        _removeCableViewController->setDelegate(me());
    }
    // The links are hidden first, because the overlay covers them.
    setLinksHiddenUnderOverlay(YES);
    // The overlay gets the client, record and web account as one consistent set, read under the
    // same lock the setters use.
    std::lock_guard hold(_lock);
    _removeCableViewController->setKesl(_kesl);
    _removeCableViewController->setDeviceInfo(_deviceInfo);
    _removeCableViewController->setWebAccount(_webAccount);
    _removeCableViewController->setWebPassword(_webPassword);
    _removeCableViewController->addViewToSuperview(view());
}

void QVIpcFinalViewController::_takeRemoveCableOff()
{
    // The links come back before the overlay is removed, and focus returns to the page's view.
    setLinksHiddenUnderOverlay(NO);
    if (_removeCableViewController) _removeCableViewController->removeViewFromSuperview();
    auto v = std::dynamic_pointer_cast<ZovView>(view());
    if (v && v->window()) v->window()->makeFirstResponder(v);
}

void QVIpcFinalViewController::informToSuperviewWithMessageFromSender(const NSString &message,
                                                                      const std::shared_ptr<NSObject> &sender)
{
    // A nil message is ignored, on any thread.
    if (message.isNil()) return;
    if (!ZovTools::isInMainThread()) {
        auto page = me();
        // Off the main thread the call is queued on the main queue, since each branch changes
        // views or sends to the hub.
        dispatch_async(dispatch_get_main_queue(),
                       [page, message, sender] { page->informToSuperviewWithMessageFromSender(message, sender); });
        return;
    }
    // Overlay messages map to the page's own ones. Next takes the overlay off; Prev also sends
    // prevToConn; Block and Unblock pass through as this page's names; CamLost takes it off and
    // reports the device as lost. Any other message is ignored.
    if (message.isEqualToString("QVIpcRemoveCableViewMsg_Next")) {
        _takeRemoveCableOff();
    } else if (message.isEqualToString("QVIpcRemoveCableViewMsg_Prev")) {
        _takeRemoveCableOff();
        sendMessageToDelegate(_messages.prevToConn);
    } else if (message.isEqualToString("QVIpcRemoveCableViewMsg_Block")) {
        sendMessageToDelegate(_messages.block);
    } else if (message.isEqualToString("QVIpcRemoveCableViewMsg_Unblock")) {
        sendMessageToDelegate(_messages.unblock);
    } else if (message.isEqualToString("QVIpcRemoveCableViewMsg_CamLost")) {
        _takeRemoveCableOff();
        sendMessageToDelegate("QVIpcViewGeneralMsg_DevLost");
    }
}
