// QVIpcDeviceCellViewController: one row of a camera list: a radio image,
// the camera's name, MAC address and IPv4 address, a picture that tells
// whether the camera is bound to a cloud account, and an odd or even
// background. The search page shows at most two rows while it searches; the
// login page shows one per camera and selects with the radio image. A row
// keeps the texts it shows and its place in the list, nothing of the record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mac/platform/NSString.h"
#include "mac/platform/appkit/NSImageView.h"
#include "mac/platform/appkit/NSTextField.h"
#include "mac/platform/objc_table.h"
#include "mac/uikit/QVImagedCheckbox.h"
#include "mac/uikit/QVViewController.h"

class QVIpcDeviceCellViewController : public QVViewController {
public:
    // The widest shown name, in points of Helvetica 14.
    static constexpr double kNameWidth = 88;

    // initWithNibName:bundle: clears the action, the holder and the bound flag.
    QVIpcDeviceCellViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle);
    // initWithDefaultNibWithBundle: the nib "DeviceCell".
    static std::shared_ptr<QVIpcDeviceCellViewController> initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle);
    const char *className() const override { return "QVIpcDeviceCellViewController"; }

    void oneTimeInit() override;
    // The radio pictures and the click action (the login page's rows).
    void initViewContent();
    // setCheckBoxAction:withObject: the holder's method that gets the row
    // when the radio image is clicked. The holder is the page that owns the
    // row: not retained here, so page and row do not keep each other alive.
    void setCheckBoxActionWithObject(SEL action, const std::shared_ptr<NSObject> &holder);
    void actionCheckBoxClicked();
    void setSelectionEnabled(BOOL enabled);
    void setCheck(BOOL checked);
    BOOL isChecked() const;

    void setDeviceName(const NSString &name);
    void setDeviceMAC(const NSString &mac);
    void setDeviceIP(const NSString &ip);
    NSString deviceName() const { return _deviceName; }
    NSString deviceMAC() const { return _deviceMAC; }
    NSString deviceIP() const { return _deviceIP; }
    // The width of the text in Helvetica 14.
    static double textWidthWithString(const NSString &text);
    // The shown form of a name: whole when it fits in 88 points, else cut at
    // a character boundary with "..." behind.
    static NSString shownName(const NSString &name);
    // The shown form of a MAC text: upper case, no "-" or ":".
    static NSString shownMAC(const NSString &mac);

    void setOdd();
    void setEven();
    void setMerivaneBinded(BOOL binded);
    BOOL isMerivaneBinded() const { return _isMerivaneBinded; }
    void setIndexAtList(std::uint64_t index) { _indexAtList = index; }
    std::uint64_t indexAtList() const { return _indexAtList; }

    std::shared_ptr<NSTextField> textDevName() const { return _textDevName.lock(); }
    std::shared_ptr<NSTextField> textDevIP() const { return _textDevIP.lock(); }
    std::shared_ptr<NSTextField> textDevMAC() const { return _textDevMAC.lock(); }
    std::shared_ptr<QVImagedCheckbox> checkBox() const { return _checkBox.lock(); }
    std::shared_ptr<NSImageView> background() const { return _background.lock(); }
    std::shared_ptr<NSImageView> imageMerivaneBindStatus() const { return _imageMerivaneBindStatus.lock(); }

    CORVEX_OBJC(QVIpcDeviceCellViewController, QVViewController,
                CORVEX_OUTLET("textDevName", _textDevName),
                CORVEX_OUTLET("textDevIP", _textDevIP),
                CORVEX_OUTLET("textDevMAC", _textDevMAC),
                CORVEX_OUTLET("checkBox", _checkBox),
                CORVEX_OUTLET("background", _background),
                CORVEX_OUTLET("imageMerivaneBindStatus", _imageMerivaneBindStatus),
                CORVEX_ACTION("actionCheckBoxClicked", actionCheckBoxClicked))

private:
    void showText(const std::shared_ptr<NSTextField> &field, const NSString &text);

    std::string _theCheckboxAction;
    std::weak_ptr<NSObject> _theCheckboxActionHolder;
    BOOL _isMerivaneBinded = NO;
    std::weak_ptr<NSTextField> _textDevName;
    std::weak_ptr<NSTextField> _textDevIP;
    std::weak_ptr<NSTextField> _textDevMAC;
    std::weak_ptr<QVImagedCheckbox> _checkBox;
    NSString _deviceName;
    NSString _deviceMAC;
    NSString _deviceIP;
    std::weak_ptr<NSImageView> _background;
    std::weak_ptr<NSImageView> _imageMerivaneBindStatus;
    std::uint64_t _indexAtList = 0;
};
