// Pictures of the final pages, the camera tools and the remove-cable overlay.
#include "mac/resources/tool/pictures.h"

using namespace corvex::macres;

CORVEX_MAC_PICTURES(final) {
}
