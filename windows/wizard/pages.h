// The pages of the wizard that the frame makes from their dialog templates
// (template id = class id) and shows with its page switch.
#pragma once

#include "windows/platform/afxwin.h"
#include "windows/wizard/connect_dlg.h"
#include "windows/wizard/finish_dlg.h"
#include "windows/wizard/first_step.h"
#include "windows/wizard/login_dlg.h"
#include "windows/wizard/plugout_dlg.h"
