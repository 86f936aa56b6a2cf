#include "FontSetUpAhead.h"

#if defined(TAVELO_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

namespace tavelo {

#if defined(TAVELO_FONTCONFIG)
namespace {

void SetUpFonts() {
    // Loads the configuration once for the process; Qt's own call then finds it made. Listing
    // the fonts as Qt's font database does brings the cache files' pages in here as well.
    if (!FcInit()) return;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_SPACING, FC_FILE, FC_INDEX,
                                            FC_LANG, FC_CHARSET, FC_FOUNDRY, FC_SCALABLE, FC_PIXEL_SIZE, FC_WIDTH,
                                            FC_FAMILYLANG, FC_CAPABILITY, static_cast<char*>(nullptr));
    if (pattern && objects)
        if (FcFontSet* fonts = FcFontList(nullptr, pattern, objects)) FcFontSetDestroy(fonts);
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
}

}  // namespace
#endif

FontSetUpAhead::FontSetUpAhead() {
#if defined(TAVELO_FONTCONFIG)
    try {
        thread_ = std::thread(SetUpFonts);
    } catch (const std::system_error&) {
        // No thread to be had: Qt does the set-up itself at the first text.
    }
#endif
}

FontSetUpAhead::~FontSetUpAhead() { Wait(); }

void FontSetUpAhead::Wait() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace tavelo
