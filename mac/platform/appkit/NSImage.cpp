/*
 * Loads PNG, JPEG or GIF images from files, in-memory bytes or the main bundle's resources into a
 * decoded pixel surface, and draws them into the current graphics context. Each NSImage pairs its
 * surface with a size in points, and drawing converts points to pixels by the ratio of the two, so
 * setSize changes how many pixels a point covers. imageNamed consults a process-wide cache keyed
 * by name and fills it only on success, trying candidate files under the resource directory
 * through initWithContentsOfFile. The draw helpers all funnel into
 * drawInRectFromRectOperationFraction, which mirrors the painter in unflipped contexts so the
 * top-left-origin pixels come out upright.
 */
#include "mac/platform/appkit/NSImage.h"

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "mac/platform/NSBundle.h"
#include "mac/platform/appkit/NSGraphicsContext.h"
#include "platform/gfx/image.h"

namespace {

// A function-local static, so the map is built on first use. Keys are the names as asked, so two
// spellings for one file give two entries and two loads.
std::map<NSString, NSImageRef> &Cache() {
    static std::map<NSString, NSImageRef> cache;
    return cache;
}

// The main bundle's resources.
std::string ResourceDirectory() {
    // Yields an empty string when there is no main bundle or no resource path, and imageNamed then
    // treats the name as not found.
    auto bundle = NSBundle::mainBundle();
    if (!bundle) return {};
    NSString path = bundle->resourcePath();
    return path.isNil() ? std::string() : path.UTF8String();
}

// The suffix match is case-sensitive against the listed spellings only, so ".Png" counts as no
// extension. The strict > also means a name that is only an extension, such as ".png", counts as
// none.
bool HasImageExtension(const std::string &name) {
    for (const char *ext : {".png", ".jpg", ".jpeg", ".gif", ".PNG", ".JPG", ".JPEG", ".GIF"}) {
        std::string e(ext);
        if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0) return true;
    }
    return false;
}

} // namespace

// size_ is set only from a valid surface; isValid checks the surface as well, so an invalid
// surface gives an invalid image whatever size_ holds.
NSImage::NSImage(corvex::gfx::Surface pixels) : pixels_(std::move(pixels)) {
    if (pixels_.Valid()) size_ = NSMakeSize(pixels_.Width(), pixels_.Height());
}

// A valid surface is not enough on its own: a setSize to a zero or negative side also makes the
// image invalid, and drawing then does nothing.
BOOL NSImage::isValid() const { return pixels_.Valid() && size_.width > 0 && size_.height > 0; }

// Reads the whole file into memory and hands the bytes to the decoder. The result is nil for a nil
// or empty path, a file that cannot be opened, or bytes the decoder rejects. The point size equals
// the pixel size.
NSImageRef NSImage::initWithContentsOfFile(const NSString &path) {
    if (path.isNil() || path.length() == 0) return nullptr;
    std::ifstream in(path.UTF8String(), std::ios::binary);
    if (!in) return nullptr;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    corvex::gfx::Surface s = corvex::gfx::DecodeImage(bytes);
    if (!s.Valid()) return nullptr;
    return std::make_shared<NSImage>(std::move(s));
}

// Follows the same decode path as initWithContentsOfFile, but from in-memory bytes; nil or empty
// data is refused before decoding.
NSImageRef NSImage::initWithData(const NSData &data) {
    if (data.isNil() || data.length() == 0) return nullptr;
    corvex::gfx::Surface s = corvex::gfx::DecodeImage({data.bytes(), data.length()});
    if (!s.Valid()) return nullptr;
    return std::make_shared<NSImage>(std::move(s));
}

NSImageRef NSImage::initWithSize(NSSize size) {
    // Not a size a surface can hold: no image.
    if (!(size.width >= 0 && size.height >= 0 && size.width <= 16384 && size.height <= 16384)) return nullptr;
    // Fractional sizes truncate and zero rounds up to one pixel. For example, 0.5 by 10.7 gives a
    // 1x10 surface, and negated comparisons above also reject NaN.
    int w = std::max(1, static_cast<int>(size.width)), h = std::max(1, static_cast<int>(size.height));
    auto image = std::make_shared<NSImage>(corvex::gfx::Surface(w, h));
    // Replaces the pixel-derived size with the exact requested one, so a requested 0 stays 0 and
    // isValid says NO even though the surface has one pixel.
    image->size_ = size;
    return image;
}

// A cache hit returns the same shared object every time, so a setSize by one holder of a named
// image is seen by every other holder.
NSImageRef NSImage::imageNamed(const NSString &name) {
    if (name.isNil() || name.length() == 0) return nullptr;
    auto it = Cache().find(name);
    if (it != Cache().end()) return it->second;
    std::string dir = ResourceDirectory();
    std::string base = name.UTF8String();
    // A name never leaves the resource folder.
    if (dir.empty() || base.find('/') != std::string::npos || base == "." || base == "..") return nullptr;
    // The bare name is tried before any added extension, so an extensionless file shadows its .png
    // sibling. A file that exists but fails to decode falls through to the next candidate.
    std::vector<std::string> candidates{base};
    if (!HasImageExtension(base))
        for (const char *ext : {".png", ".jpg", ".jpeg", ".gif"}) candidates.push_back(base + ext);
    for (const auto &file : candidates) {
        auto image = initWithContentsOfFile(NSString::stringWithUTF8(dir + "/" + file));
        if (!image) continue;
        // name_ records the name as asked, not the file name that matched.
        image->name_ = name;
        Cache()[name] = image;
        return image;
    }
    return nullptr;
}

// Images already handed out stay alive through their shared pointers; only later imageNamed calls
// reload from disk.
void NSImage::clearNamedCache() { Cache().clear(); }

void NSImage::drawInRectFromRectOperationFraction(NSRect rect, NSRect fromRect, NSCompositingOperation op,
                                                  CGFloat fraction) const {
    auto c = NSGraphicsContext::currentContext();
    // Draws nothing without a current context, for an invalid image, for an empty target, or for
    // zero or negative opacity. Fractions above 1 are clamped to 1 when painting.
    if (!c || !isValid() || NSIsEmptyRect(rect) || fraction <= 0) return;
    if (NSIsEmptyRect(fromRect)) fromRect = NSMakeRect(0, 0, size_.width, size_.height);
    // Image points to pixels; the pixels count from the top left.
    double sx = pixels_.Width() / size_.width, sy = pixels_.Height() / size_.height;
    // The source y is flipped from bottom-left points to top-left pixels. For example, a
    // 100-pixel-high image sized 50 points has sy = 2, and fromRect y 10 height 20 gives ph = 40
    // and py = 100 - 30*2 = 40.
    double px = fromRect.origin.x * sx, pw = fromRect.size.width * sx;
    double ph = fromRect.size.height * sy, py = pixels_.Height() - NSMaxY(fromRect) * sy;
    if (pw <= 0 || ph <= 0) return;

    corvex::gfx::Painter &painter = c->painter();
    // Save and Restore bracket the flip transform so it does not leak into later drawing in the
    // same context.
    painter.Save();
    // Upright in either kind of view: y down from the rectangle's top.
    corvex::gfx::RectF to{rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
    // In an unflipped context, the origin moves to the rect's top edge and y is mirrored. The
    // target is then drawn from (0,0) downward, which puts the image's top row at the rect's top.
    if (!c->isFlipped()) {
        painter.Translate(rect.origin.x, NSMaxY(rect));
        painter.Scale(1, -1);
        to.x = to.y = 0;
    }
    painter.DrawSurface(pixels_, {px, py, pw, ph}, to, std::min(1.0, fraction), corvex::gfx::Interpolation::Good,
                        corvex::appkit::PaintOperator(op));
    painter.Restore();
}

void NSImage::drawInRect(NSRect rect) const {
    drawInRectFromRectOperationFraction(rect, NSZeroRect, NSCompositingOperationSourceOver, 1.0);
}

void NSImage::drawAtPointFromRectOperationFraction(NSPoint point, NSRect fromRect, NSCompositingOperation op,
                                                   CGFloat fraction) const {
    // For an empty fromRect, the whole image is drawn at its point size with its bottom-left
    // corner at point. Otherwise the drawn size is the part's own size, so no scaling happens.
    NSSize s = NSIsEmptyRect(fromRect) ? size_ : fromRect.size;
    drawInRectFromRectOperationFraction(NSRect{point, s}, fromRect, op, fraction);
}
