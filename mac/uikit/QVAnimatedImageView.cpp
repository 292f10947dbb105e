/*
 * A frame-animation image view. It holds a list of items, each an image with a delay, and
 * runAnimateForTimes plays a snapshot of that list a number of times. Each run gets a new
 * generation number. A detached thread sleeps for the current frame's delay, advances
 * currentFrame_ and posts the image change to the main thread; each step and each posted change
 * first checks that its generation is still current, so stopAnimate or a newer run quietly retires
 * older ones. lock_ guards the playback fields, and playback calls shared_from_this, so the view
 * must be owned by a shared_ptr, as both factory functions arrange.
 */
#include "mac/uikit/QVAnimatedImageView.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "mac/uikit/ZovMain.h"

// One playback: the generation it was started under and its own copy of the frame list, so edits
// to imageArray_ during play do not reach it.
struct QVAnimatedImageView::Run {
    std::uint64_t generation;
    std::shared_ptr<const Frames> frames;
};

QVAnimatedImageView::QVAnimatedImageView(NSRect frame) : NSImageView(frame)
{
    // Starts stopped at frame 0 with no frames; awakeFromNib does the same for views loaded from a
    // nib.
    selfInit();
}

QVAnimatedImageView::~QVAnimatedImageView()
{
    // If a run is active, this bumps the generation so any pending main-thread update is dropped.
    // Each step thread holds its own shared_ptr to the view, so the destructor only runs once the
    // last step has let go.
    stopAnimate();
}

std::shared_ptr<QVAnimatedImageView> QVAnimatedImageView::initWithImageNameStartedExtensionCountCountStartedDelayTimeMSec(
    const NSString &prefix, const NSString &extension, NSInteger count, NSInteger first, std::uint64_t delayMSec)
{
    // Made with make_shared so that shared_from_this works once playback starts.
    auto view = std::make_shared<QVAnimatedImageView>();
    view->setImageNameStartedExtensionCountCountStartedDelayTimeMSec(prefix, extension, count, first, delayMSec);
    return view;
}

std::shared_ptr<QVAnimatedImageView> QVAnimatedImageView::initWithImageArrayDelayTimeMSec(const NSArray<NSImageRef> &images,
                                                                                         std::uint64_t delayMSec)
{
    auto view = std::make_shared<QVAnimatedImageView>();
    view->setImageArrayDelayTimeMSec(images, delayMSec);
    return view;
}

void QVAnimatedImageView::awakeFromNib()
{
    NSImageView::awakeFromNib();
    selfInit();
}

void QVAnimatedImageView::selfInit()
{
    imageArray_.clear();
    // Only the playback fields are reset under the lock. The generation keeps counting, so a
    // generation number is never reused.
    std::lock_guard<std::mutex> lock(lock_);
    isTimerRunning_ = NO;
    currentFrame_ = 0;
}

void QVAnimatedImageView::setImageNameStartedExtensionCountCountStartedDelayTimeMSec(
    const NSString &prefix, const NSString &extension, NSInteger count, NSInteger first, std::uint64_t delayMSec)
{
    imageArray_.clear();
    // Example: prefix Spin_, first 1, count 3 and extension png look up Spin_1.png, Spin_2.png and
    // Spin_3.png, each with the same delay.
    for (NSInteger i = 0; i < count; ++i) {
        // "%@%ld.%@"
        const NSString name = prefix.stringByAppendingString(NSString::stringWithInteger(first + i))
                                  .stringByAppendingString(".")
                                  .stringByAppendingString(extension);
        // A missing image is logged and skipped, so the list may end up shorter than count.
        if (NSImageRef image = NSImage::imageNamed(name))
            imageArray_.push_back(std::make_shared<QVAnimatedImageItem>(image, delayMSec));
        else
            zov::Log("Error: file \"%@\" not found", name);
    }
}

void QVAnimatedImageView::addImageDelayTimeMSec(const NSImageRef &image, std::uint64_t delayMSec)
{
    imageArray_.push_back(std::make_shared<QVAnimatedImageItem>(image, delayMSec));
}

void QVAnimatedImageView::setImageArrayDelayTimeMSec(const NSArray<NSImageRef> &images, std::uint64_t delayMSec)
{
    imageArray_.clear();
    addImageArrayDelayTimeMSec(images, delayMSec);
}

void QVAnimatedImageView::addImageArrayDelayTimeMSec(const NSArray<NSImageRef> &images, std::uint64_t delayMSec)
{
    // Appending is an insert at the current end.
    insertImageArrayDelayTimeMSecIndex(images, delayMSec, imageArray_.size());
}

void QVAnimatedImageView::insertImageArrayDelayTimeMSecIndex(const NSArray<NSImageRef> &images, std::uint64_t delayMSec,
                                                             NSUInteger index)
{
    Frames frames;
    for (const NSImageRef &image : images)
        if (image) frames.push_back(std::make_shared<QVAnimatedImageItem>(image, delayMSec));
    // An index past the end is clamped, so the frames are appended. The single-image insert
    // ignores such an index instead.
    const std::size_t at = std::min<std::size_t>(index, imageArray_.size());
    imageArray_.insert(imageArray_.begin() + static_cast<std::ptrdiff_t>(at), frames.begin(), frames.end());
}

void QVAnimatedImageView::insertImageDelayTimeMSecIndex(const NSImageRef &image, std::uint64_t delayMSec,
                                                        NSUInteger index)
{
    // An index equal to the size appends; a larger one is ignored.
    if (index > imageArray_.size()) return;
    imageArray_.insert(imageArray_.begin() + static_cast<std::ptrdiff_t>(index),
                       std::make_shared<QVAnimatedImageItem>(image, delayMSec));
}

void QVAnimatedImageView::removeImageAtIndex(NSUInteger index)
{
    if (index >= imageArray_.size()) return;
    imageArray_.erase(imageArray_.begin() + static_cast<std::ptrdiff_t>(index));
}

void QVAnimatedImageView::removeLastImage()
{
    if (!imageArray_.empty()) imageArray_.pop_back();
}

void QVAnimatedImageView::setImageAtIndex(NSUInteger index)
{
    if (index >= imageArray_.size()) return;
    // Shows the frame directly, outside any run; an animation that is playing replaces it at its
    // next step.
    setImage(imageArray_[index]->image());
    setNeedsDisplay(YES);
}

void QVAnimatedImageView::setDelayTimeIndex(std::uint64_t delayMSec, NSUInteger index)
{
    // The runs play copies: a change reaches the next run.
    if (index >= imageArray_.size()) return;
    // The old item is replaced rather than changed, and that is what leaves a running snapshot
    // holding the old delay.
    imageArray_[index] = std::make_shared<QVAnimatedImageItem>(imageArray_[index]->image(), delayMSec);
}

NSImageRef QVAnimatedImageView::imageAtIndex(NSUInteger index) const
{
    // An out-of-range index gives null here and 0 from mSecAtIndex.
    return index < imageArray_.size() ? imageArray_[index]->image() : nullptr;
}

std::uint64_t QVAnimatedImageView::mSecAtIndex(NSUInteger index) const
{
    return index < imageArray_.size() ? imageArray_[index]->durationMSec() : 0;
}

NSUInteger QVAnimatedImageView::imageCount() const
{
    return imageArray_.size();
}

void QVAnimatedImageView::removeAllImages()
{
    imageArray_.clear();
}

std::uint64_t QVAnimatedImageView::currentFrame() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return currentFrame_;
}

std::uint64_t QVAnimatedImageView::remainedAnimateLoop() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return remainedAnimateLoop_;
}

BOOL QVAnimatedImageView::isAnimating() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return isTimerRunning_;
}

void QVAnimatedImageView::runAnimateForTimes(std::uint64_t loops)
{
    std::shared_ptr<Run> run;
    {
        std::lock_guard<std::mutex> lock(lock_);
        // A second call while playing is logged and ignored; it neither restarts the animation nor
        // changes the loop count.
        if (isTimerRunning_) {
            zov::Log("Animation is already running");
            return;
        }
        // Nothing to play: nothing happens.
        if (imageArray_.empty()) return;
        // Example with 3 frames and loops 2: frames 0, 1, 2, 0, 1, 2 are shown, each for its
        // delay, and then play stops. With loops 0, frame 0 is still shown once for its delay.
        remainedAnimateLoop_ = loops;
        // The snapshot copies the item pointers, not the images. Bumping the generation makes any
        // earlier run's pending steps drop out.
        run = std::make_shared<Run>(Run{++generation_, std::make_shared<const Frames>(imageArray_)});
    }
    runFirstImage(run);
}

void QVAnimatedImageView::stopAnimate()
{
    // The last image shown stays in the view, because stopping neither clears nor resets it.
    std::lock_guard<std::mutex> lock(lock_);
    remainedAnimateLoop_ = 0;
    if (isTimerRunning_) {
        // The step that sleeps now belongs to a finished run.
        ++generation_;
        isTimerRunning_ = NO;
    }
}

void QVAnimatedImageView::runFirstImage(const std::shared_ptr<Run> &run)
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        // A restart for the next loop reuses the same run, so this check lets a stop that came in
        // between end it.
        if (run->generation != generation_) return;
        isTimerRunning_ = YES;
        currentFrame_ = 0;
    }
    // Frame 0's delay starts counting when its step thread starts, while its image appears
    // whenever the main thread handles the post.
    startStep(run);
    showFrame(run, 0);
}

void QVAnimatedImageView::startStep(const std::shared_ptr<Run> &run)
{
    // The step keeps the view alive while it runs.
    auto self = std::static_pointer_cast<QVAnimatedImageView>(shared_from_this());
    // The thread is detached, so nothing joins it; the generation checks are what end it early.
    zov::DetachThread([self, run] { self->runNextImage(run); });
}

void QVAnimatedImageView::showFrame(const std::shared_ptr<Run> &run, std::uint64_t index)
{
    auto self = std::static_pointer_cast<QVAnimatedImageView>(shared_from_this());
    zov::DispatchMain([self, run, index] {
        {
            std::lock_guard<std::mutex> lock(self->lock_);
            if (run->generation != self->generation_) return;  // stopped or replaced meanwhile
        }
        // The bounds check uses the run's own snapshot, not imageArray_, which may have changed
        // since.
        if (index >= run->frames->size()) return;
        self->setImage((*run->frames)[index]->image());
        self->setNeedsDisplay(YES);
        // The observer receives the index within the run's frames, on the main thread.
        if (self->observer_) self->observer_(index);
    });
}

void QVAnimatedImageView::runNextImage(const std::shared_ptr<Run> &run)
{
    std::uint64_t frame;
    {
        std::lock_guard<std::mutex> lock(lock_);
        // The frame is read under the lock, and the sleep then happens without it, so the getters
        // and stopAnimate are not blocked for the delay.
        frame = currentFrame_;
    }
    // The reference stays valid because run holds the snapshot for the whole call.
    const Frames &frames = *run->frames;
    if (frame < frames.size())
        std::this_thread::sleep_for(std::chrono::milliseconds(frames[frame]->durationMSec()));

    std::unique_lock<std::mutex> lock(lock_);
    if (run->generation != generation_) return;  // a stop or a newer run took over
    // A run started with 0 loops ends here after frame 0's delay.
    if (remainedAnimateLoop_ == 0) {
        isTimerRunning_ = NO;
        return;
    }
    const std::uint64_t next = currentFrame_ + 1;
    // The next frame of the same loop: show it and schedule its step, both outside the lock since
    // each only posts work.
    if (next < frames.size()) {
        currentFrame_ = next;
        lock.unlock();
        showFrame(run, next);
        startStep(run);
        return;
    }
    // Past the last frame: one loop is done.
    --remainedAnimateLoop_;
    if (remainedAnimateLoop_ > 0) {
        lock.unlock();
        // The next loop starts from frame 0 with the same run and generation, called from this
        // step's thread.
        runFirstImage(run);
    } else {
        isTimerRunning_ = NO;
    }
}
