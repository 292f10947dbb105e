/*
 * Turns font names into installed faces through fontconfig and builds NSFont objects that carry a
 * family, a weight, an italic flag and a size. Lookups are cached by name behind a mutex, and
 * failed lookups are cached too. System fonts skip fontconfig and use a fixed family, with their
 * weight chosen from AppKit's weight scale. gfxFont converts a font for platform/gfx, and the
 * metric getters ask platform/gfx again on each call.
 */
#include "mac/platform/appkit/NSFont.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace {

constexpr const char *kSystemFamily = "DejaVu Sans";

struct Face {
    std::string family;
    int weight = 400;
    bool italic = false;
};

// Asks fontconfig for an installed font of the name, as a family, a full
// name or a PostScript name; no substitution.
std::optional<Face> FindFace(const std::string &name) {
    // The name is tried as a family, then a full name, then a PostScript name. The first of these
    // with any listed font decides the face, and later kinds are not tried.
    for (const char *object : {FC_FAMILY, FC_FULLNAME, FC_POSTSCRIPT_NAME}) {
        FcPattern *pattern = FcPatternCreate();
        FcPatternAddString(pattern, object, reinterpret_cast<const FcChar8 *>(name.c_str()));
        FcObjectSet *set = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, nullptr);
        FcFontSet *fonts = FcFontList(nullptr, pattern, set);
        std::optional<Face> best;
        int bestScore = 0;
        for (int i = 0; fonts && i < fonts->nfont; ++i) {
            FcChar8 *family = nullptr;
            int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
            if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
            FcPatternGetInteger(fonts->fonts[i], FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(fonts->fonts[i], FC_SLANT, 0, &slant);
            // FcWeightToOpenTypeDouble maps fontconfig's weight scale onto the OpenType 100 to 900
            // scale that the score and gfx::Font use.
            Face face{reinterpret_cast<const char *>(family),
                      static_cast<int>(FcWeightToOpenTypeDouble(weight)), slant != FC_SLANT_ROMAN};
            // A family name asks for its regular face.
            int score = std::abs(face.weight - 400) + (face.italic ? 1000 : 0);
            // The lowest score wins, and on a tie the font listed first wins. For example, Regular
            // scores 0, Bold (700) scores 300, and Italic at 400 scores 1000, so a bold face beats
            // an italic regular one.
            if (!best || score < bestScore) {
                best = face;
                bestScore = score;
            }
        }
        if (fonts) FcFontSetDestroy(fonts);
        FcObjectSetDestroy(set);
        FcPatternDestroy(pattern);
        if (best) return best;
    }
    return std::nullopt;
}

std::optional<Face> CachedFace(const std::string &name) {
    static std::mutex mutex;
    static std::map<std::string, std::optional<Face>> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(name);
    // A miss is stored as nullopt as well, so an unknown name queries fontconfig only once. The
    // lookup runs while the lock is held.
    if (it == cache.end()) it = cache.emplace(name, FindFace(name)).first;
    return it->second;
}

// Zero, negative and NaN sizes all become 13, because none of them compares greater than 0.
CGFloat SizeOr(CGFloat size) { return size > 0 ? size : NSFont::systemFontSize(); }

} // namespace

// The size is normalized here, so every factory gets the same fallback to the system size.
NSFont::NSFont(NSString name, std::string family, CGFloat pointSize, int weight, bool italic)
    : name_(std::move(name)), family_(std::move(family)), size_(SizeOr(pointSize)), weight_(weight), italic_(italic)
{
}

NSFontRef NSFont::fontWithNameSize(const NSString &name, CGFloat size) {
    if (name.isNil() || name.length() == 0) return nullptr;
    auto face = CachedFace(name.UTF8String());
    if (!face) return nullptr;
    // fontName keeps the name that was asked for, while the family is the one fontconfig reported.
    return std::make_shared<NSFont>(name, face->family, size, face->weight, face->italic);
}

NSFontRef NSFont::systemFontOfSize(CGFloat size) {
    return std::make_shared<NSFont>(".AppleSystemUIFont", kSystemFamily, size, 400, false);
}

NSFontRef NSFont::boldSystemFontOfSize(CGFloat size) {
    return std::make_shared<NSFont>(".AppleSystemUIFontBold", kSystemFamily, size, 700, false);
}

NSFontRef NSFont::systemFontOfSizeWeight(CGFloat size, NSFontWeight weight) {
    // Thresholds fall to the next lower step. For example, 0.35 gives 600, 0.23 gives 500, and
    // anything below 0.23, negatives included, gives 400. Only 700 takes the bold name.
    int w = weight >= NSFontWeightBold ? 700 : weight >= NSFontWeightSemibold ? 600 : weight >= NSFontWeightMedium ? 500 : 400;
    return std::make_shared<NSFont>(w >= 700 ? ".AppleSystemUIFontBold" : ".AppleSystemUIFont", kSystemFamily, size, w,
                                    false);
}

// A size of 0 or less becomes the label size of 10 here, before the constructor's fallback to 13
// can apply.
NSFontRef NSFont::labelFontOfSize(CGFloat size) { return systemFontOfSize(size > 0 ? size : labelFontSize()); }
NSFontRef NSFont::userFontOfSize(CGFloat size) { return systemFontOfSize(size); }

NSString NSFont::familyName() const { return NSString::stringWithUTF8(family_); }

corvex::gfx::Font NSFont::gfxFont() const {
    corvex::gfx::Font f;
    f.family = family_;
    f.pixelSize = size_;  // one point one pixel
    f.weight = weight_;
    f.italic = italic_;
    return f;
}

CGFloat NSFont::ascender() const { return corvex::gfx::MetricsOf(gfxFont()).ascent; }
// Negated, so a descent that platform/gfx gives as a distance below the baseline reads as
// negative.
CGFloat NSFont::descender() const { return -corvex::gfx::MetricsOf(gfxFont()).descent; }
CGFloat NSFont::defaultLineHeight() const { return corvex::gfx::MetricsOf(gfxFont()).lineHeight; }
