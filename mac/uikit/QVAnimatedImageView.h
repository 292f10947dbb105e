// QVAnimatedImageView: plays numbered pictures of the bundle as a short
// animation, each frame with its own time in milliseconds, a given number of
// times, then stays on the last frame. Each frame change has a short-lived
// step thread of its own: it sleeps for the frame's time, hands the picture
// change to the main queue, starts the next step and ends.
//
// A run plays its own copy of the frame list. Each run has a number; a stop
// or a new run makes the steps of the run before it stale, and a stale step
// ends after its sleep without touching the view, so a stop is never lost
// and a stop followed at once by a new run plays the new run.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "mac/platform/appkit/NSImageView.h"

class QVAnimatedImageItem : public NSObject {
public:
    QVAnimatedImageItem(NSImageRef image, std::uint64_t durationMSec) : image_(std::move(image)), duration_(durationMSec) {}
    const char *className() const override { return "QVAnimatedImageItem"; }
    NSImageRef image() const { return image_; }
    void setImage(const NSImageRef &image) { image_ = image; }
    std::uint64_t durationMSec() const { return duration_; }
    void setDurationMSec(std::uint64_t duration) { duration_ = duration; }

private:
    NSImageRef image_;
    std::uint64_t duration_;
};
using QVAnimatedImageItemRef = std::shared_ptr<QVAnimatedImageItem>;

class QVAnimatedImageView : public NSImageView {
public:
    QVAnimatedImageView() : QVAnimatedImageView(NSZeroRect) {}
    explicit QVAnimatedImageView(NSRect frame);
    ~QVAnimatedImageView() override;
    const char *className() const override { return "QVAnimatedImageView"; }

    // init, then the frames as the setters of the same names load them.
    static std::shared_ptr<QVAnimatedImageView> initWithImageNameStartedExtensionCountCountStartedDelayTimeMSec(
        const NSString &prefix, const NSString &extension, NSInteger count, NSInteger first, std::uint64_t delayMSec);
    static std::shared_ptr<QVAnimatedImageView> initWithImageArrayDelayTimeMSec(const NSArray<NSImageRef> &images,
                                                                                std::uint64_t delayMSec);

    void awakeFromNib() override;
    void selfInit();

    // setImageNameStarted:extension:count:countStarted:delayTimeMSec:
    // "%@%ld.%@" of prefix, number and extension; a missing picture is logged
    // ("Error: file \"%@\" not found") and skipped.
    void setImageNameStartedExtensionCountCountStartedDelayTimeMSec(const NSString &prefix, const NSString &extension,
                                                                    NSInteger count, NSInteger first,
                                                                    std::uint64_t delayMSec);
    void addImageDelayTimeMSec(const NSImageRef &image, std::uint64_t delayMSec);
    // One frame per picture of the array, all with the same time: in place
    // of the list, after it, or in their order from the index on (an index
    // past the count appends them). A nil entry is no picture and is left out.
    void setImageArrayDelayTimeMSec(const NSArray<NSImageRef> &images, std::uint64_t delayMSec);
    void addImageArrayDelayTimeMSec(const NSArray<NSImageRef> &images, std::uint64_t delayMSec);
    void insertImageArrayDelayTimeMSecIndex(const NSArray<NSImageRef> &images, std::uint64_t delayMSec,
                                            NSUInteger index);
    // The index may be the count (at the end); past it nothing changes.
    void insertImageDelayTimeMSecIndex(const NSImageRef &image, std::uint64_t delayMSec, NSUInteger index);
    // An index that is not below the count changes nothing (and
    // removeLastImage nothing on an empty list).
    void removeImageAtIndex(NSUInteger index);
    void removeLastImage();
    void setDelayTimeIndex(std::uint64_t delayMSec, NSUInteger index);
    // Puts frame i up at once (main thread); past the end the picture on
    // show stays.
    void setImageAtIndex(NSUInteger index);
    // nil / 0 for an index past the end.
    NSImageRef imageAtIndex(NSUInteger index) const;
    std::uint64_t mSecAtIndex(NSUInteger index) const;
    NSUInteger imageCount() const;
    void removeAllImages();

    // runAnimateForTimes: "Animation is already running" while one runs.
    void runAnimateForTimes(std::uint64_t loops);
    void stopAnimate();
    BOOL isAnimating() const;
    BOOL isAnimateFinished() const { return !isAnimating(); }

    std::uint64_t currentFrame() const;
    std::uint64_t remainedAnimateLoop() const;

    // Each picture change a run makes on the main thread, in order (tests).
    using FrameObserver = std::function<void(std::uint64_t frame)>;
    void setFrameObserver(FrameObserver observer) { observer_ = std::move(observer); }

private:
    using Frames = std::vector<QVAnimatedImageItemRef>;
    struct Run;
    void runFirstImage(const std::shared_ptr<Run> &run);
    void runNextImage(const std::shared_ptr<Run> &run);
    void startStep(const std::shared_ptr<Run> &run);
    void showFrame(const std::shared_ptr<Run> &run, std::uint64_t index);

    // The frame list: changed on the main thread only.
    Frames imageArray_;
    // The state that step threads and the main thread share.
    mutable std::mutex lock_;
    std::uint64_t generation_ = 0;
    std::uint64_t currentFrame_ = 0;
    std::uint64_t remainedAnimateLoop_ = 0;
    BOOL isTimerRunning_ = NO;
    FrameObserver observer_;
};
