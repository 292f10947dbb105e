// The pages of the wizard that later parts fill in: each is made by the frame
// from its dialog template (template id = class id) and shown by the frame's
// page switch. Their own behaviour lives in their parts.
#pragma once

#include "windows/platform/afxwin.h"
#include "windows/wizard/connect_dlg.h"
#include "windows/wizard/first_step.h"

#define CORVEX_WIZARD_PAGE(name, idd)                       \
    class name : public CDialog {                           \
    public:                                                 \
        enum { IDD = idd };                                 \
        name() : CDialog(IDD) {}                            \
    };
CORVEX_WIZARD_PAGE(CFinish, 281)
#undef CORVEX_WIZARD_PAGE

#include "windows/wizard/login_dlg.h"
#include "windows/wizard/plugout_dlg.h"
