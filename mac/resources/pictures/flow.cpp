// Pictures of the setup pages: welcome, hardware, search, camera rows, login, connection.
#include "mac/resources/tool/pictures.h"

using namespace corvex::macres;

CORVEX_MAC_PICTURES(flow) {
}
