// QVIpcSearchViewController: page 2 of the wizard. Each show checks that the
// computer sits on a local network, then searches it for cameras with the
// KESL broadcast (QVIpcSearchRun.h) while the hub's blocking overlay covers
// the window, and ends with "Next" (cameras found), "QVIpcSearchView_NoCamera"
// or "QVIpcSearchView_NoNetwork". Two layouts: hardware connection (from
// the hardware page) and camera list (coming back from a later page), which
// alone shows rows, at most two.
//
// Threads: each show has one network-check thread and at most one search
// thread. Only the main thread writes the thread fields; a worker's results
// reach the page through the main queue and are dropped there when the
// worker is no longer the page's current one (the page was hidden, or shown
// again since). The camera list is changed only by the current search, under
// the page's list lock, so once a hide has returned no search writes it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "mac/flow/QVIpcDeviceCellViewController.h"
#include "mac/flow/QVIpcSearchRun.h"
#include "mac/platform/NSBundle.h"
#include "mac/platform/NSLog.h"
#include "mac/platform/NSThread.h"
#include "mac/platform/dispatch.h"
#include "mac/platform/appkit/NSButton.h"
#include "mac/platform/appkit/NSImageView.h"
#include "mac/platform/appkit/NSProgressIndicator.h"
#include "mac/platform/appkit/NSTextField.h"
#include "mac/platform/objc_table.h"
#include "mac/protocols/QVKesl.h"
#include "mac/uikit/QVLinkLabel.h"
#include "mac/uikit/QVViewController.h"

class QVIpcSearchViewController : public QVViewController {
public:
    // Where the first and the second camera row stand.
    static constexpr NSPoint kFirstRowOrigin{47, 262};
    static constexpr NSPoint kSecondRowOrigin{47, 230};

    QVIpcSearchViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle);
    static std::shared_ptr<QVIpcSearchViewController> initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle);
    const char *className() const override { return "QVIpcSearchViewController"; }

    void oneTimeInit() override;
    void addViewToSuperview(const NSViewRef &view) override;
    void removeViewFromSuperview() override;

    // Virtual, like the other operations the hub calls: its tests stand in.
    virtual void setUIAsDeviceLoginStyle() { _UIStyle = 1; }
    virtual void setUIAsHarwareConnectionStyle() { _UIStyle = 0; }
    int UIStyle() const { return _UIStyle; }
    // Raises the overlay again when a worker of this show still runs.
    virtual void checkShouldReSpin();
    virtual std::shared_ptr<QVIpcDeviceList> deviceList() const;
    virtual void setKesl(const std::shared_ptr<QVKesl> &kesl) { _kesl = kesl; }
    std::shared_ptr<QVKesl> kesl() const { return _kesl; }
    virtual void enterPressed() {}

    void actionNextClick(const std::shared_ptr<NSObject> &sender);
    void actionPrevClick(const std::shared_ptr<NSObject> &sender);
    void actionRetryClick(const std::shared_ptr<NSObject> &sender);
    void actionClickURL(const std::shared_ptr<NSObject> &sender);

    // For the tests: the rows on screen and whether a worker runs.
    const std::vector<std::shared_ptr<QVIpcDeviceCellViewController>> &deviceCells() const {
        return _deviceCellControllerList;
    }
    BOOL isWorking() const { return _hdlThreadCheckNetwork || _hdlThreadSearching; }
    BOOL isSearching() const { return _hdlThreadSearching != nullptr; }
    std::shared_ptr<NSThread> networkCheckThread() const { return _hdlThreadCheckNetwork; }
    // Whether the computer is on a local network (reachability of 0.0.0.0
    // says "local address").
    static BOOL isOnLocalNetwork();

    std::shared_ptr<NSTextField> labelTitle() const { return _labelTitle.lock(); }
    std::shared_ptr<NSButton> buttonNext() const { return _buttonNext.lock(); }
    std::shared_ptr<NSImageView> imageDummyTable() const { return _imageDummyTable.lock(); }
    std::shared_ptr<NSImageView> imageHardwareConnection() const { return _imageHardwareConnection.lock(); }
    std::shared_ptr<NSProgressIndicator> spinner() const { return _spinner.lock(); }
    std::shared_ptr<QVLinkLabel> linkNotFind() const { return _linkNotFind.lock(); }

    CORVEX_OBJC(QVIpcSearchViewController, QVViewController,
                CORVEX_OUTLET("labelTitle", _labelTitle),
                CORVEX_OUTLET("labelMADTip", _labelMADTip),
                CORVEX_OUTLET("linkNotFind", _linkNotFind),
                CORVEX_OUTLET("buttonNext", _buttonNext),
                CORVEX_OUTLET("imageDummyTable", _imageDummyTable),
                CORVEX_OUTLET("spinner", _spinner),
                CORVEX_OUTLET("labelSearching", _labelSearching),
                CORVEX_OUTLET("imageMACTip", _imageMACTip),
                CORVEX_OUTLET("imageHardwareConnection", _imageHardwareConnection),
                CORVEX_ACTION("actionNextClick:", actionNextClick),
                CORVEX_ACTION("actionPrevClick:", actionPrevClick),
                CORVEX_ACTION("actionRetryClick:", actionRetryClick),
                CORVEX_ACTION("actionClickURL:", actionClickURL),
                CORVEX_ACTION("enterPressed", enterPressed))

private:
    std::shared_ptr<QVIpcSearchViewController> page();
    void _showViewAccordingUIStyle();
    void _startSpinner_UISafe();
    void _stopSpinner_UISafe();
    void threadCheckNetwork(const std::shared_ptr<NSThread> &me);
    void threadSearchDevices(const std::shared_ptr<NSThread> &me);
    void _networkChecked(const std::shared_ptr<NSThread> &checker, BOOL local);
    void _searchEnded(const std::shared_ptr<NSThread> &searcher, const QVIpcSearchResult &result);
    void _displayNewCamera(const QVKeslDeviceInfoRef &record, const std::shared_ptr<NSThread> &searcher);
    static BOOL _isDeviceInfoBindedMerivane(const QVKeslDeviceInfoRef &record);
    BOOL isOnScreen();

    BOOL _isAddedSubviewBefore = NO;
    std::int32_t _UIStyle = 0;
    std::vector<std::shared_ptr<QVIpcDeviceCellViewController>> _deviceCellControllerList;
    std::mutex _deviceCellLock;
    std::weak_ptr<NSTextField> _labelTitle;
    std::weak_ptr<NSTextField> _labelMADTip;
    std::weak_ptr<QVLinkLabel> _linkNotFind;
    std::shared_ptr<QVIpcDeviceList> _deviceList;
    std::shared_ptr<NSThread> _hdlThreadSearching;
    std::shared_ptr<NSThread> _hdlThreadCheckNetwork;
    std::weak_ptr<NSButton> _buttonNext;
    std::weak_ptr<NSImageView> _imageDummyTable;
    std::weak_ptr<NSProgressIndicator> _spinner;
    std::weak_ptr<NSTextField> _labelSearching;
    std::weak_ptr<NSImageView> _imageMACTip;
    std::weak_ptr<NSImageView> _imageHardwareConnection;
    std::shared_ptr<QVKesl> _kesl;

    // Searches take turns with the client: a search called off may still be
    // in its last poll when the next show starts another.
    std::mutex _searchTurn;
    // Guards the camera list against a search that has been called off.
    std::mutex _listLock;
};
