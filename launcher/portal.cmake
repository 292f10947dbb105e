# The cloud portal's address: what Merivane opens, and the text of the
# wizard's portal link ("VELMORA Merivane website"), so that both agree.
# Read by launcher/ and by mac/resources/ (whichever comes first defines it).
set(CORVEX_PORTAL_URL "http://cloud.velmora.example/" CACHE STRING
  "The cloud portal's home page (an http:// address): opened by Merivane and by the wizard's portal link")
if(NOT CORVEX_PORTAL_URL MATCHES "^http://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~/?#@!$&'()*+,;=%:-]*)?$")
  message(FATAL_ERROR "CORVEX_PORTAL_URL must be a plain http:// address (host, optional port and path, "
    "no blanks or quotes); it is \"${CORVEX_PORTAL_URL}\"")
endif()
# The strings fragment with the portal link's text.
set(CORVEX_PORTAL_STRINGS ${CMAKE_BINARY_DIR}/mac/strings/portal.strings)
file(CONFIGURE OUTPUT ${CORVEX_PORTAL_STRINGS}
  CONTENT "/* Made by the build from CORVEX_PORTAL_URL. */\n\"VELMORA Merivane website\" = \"${CORVEX_PORTAL_URL}\";\n")
