// Pictures of the kit: buttons, check boxes, the alert sheet and its help views, the overlay.
#include "mac/resources/tool/pictures.h"

using namespace corvex::macres;

CORVEX_MAC_PICTURES(uikit) {
    // The alert sheet's white card inside its centre panel.
    out.add("Alert Card", Panel(468, 247, kWhite, 0, kLineGray));
    // The rule under the alert sheet's title.
    out.add("Alert Title Line", Panel(420, 2, kLineGray));
    // The help views' step picture: a camera with its reset button marked.
    {
        Surface s = Panel(120, 90, kWhite, 10, kLineGray);
        Pen pen(s);
        pen.roundedRect(30, 18, 60, 44, 8);
        pen.color(kTextGray);
        cairo_fill(pen.cr());
        pen.circle(60, 40, 12);
        pen.color(kWhite);
        cairo_fill(pen.cr());
        pen.circle(84, 70, 6);
        pen.color(kTitleBlue);
        cairo_fill(pen.cr());
        out.add("Reset Button", std::move(s));
    }
}
