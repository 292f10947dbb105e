// Pictures of the cloud account page and the terms window.
#include "mac/resources/tool/pictures.h"

using namespace corvex::macres;

CORVEX_MAC_PICTURES(cloud) {
}
