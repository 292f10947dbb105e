// Pictures of the kit: buttons, check boxes, the alert sheet and its help views, the overlay.
#include "mac/resources/tool/pictures.h"

using namespace corvex::macres;

CORVEX_MAC_PICTURES(uikit) {
}
