// CDHtmlDialog: a dialog that hosts an HTML view. The view is our own small
// renderer of XHTML documents (see html_view.h): headings, paragraphs, list
// items and bold runs, drawn in the view's style, with a scroll bar of
// pictures, the wheel and the keys. It runs no scripts, applies no style
// sheets and reaches no network: a page's "res:" references are not followed.
#pragma once

#include "windows/platform/afxwin.h"
#include "windows/platform/html_view.h"
#include "windows/platform/com/unknwn.h"
#include "windows/platform/objidl.h"

// The document's window: giving it the focus sends the keys and the wheel to
// the view.
struct IHTMLWindow2 {
    virtual HRESULT focus() = 0;

protected:
    ~IHTMLWindow2() = default;
};

// The loaded document. It belongs to its view; callers do not release it.
struct IHTMLDocument2 {
    virtual HRESULT get_parentWindow(IHTMLWindow2 **ppWindow) = 0;

protected:
    ~IHTMLDocument2() = default;
};

// One entry of an HTML event map; the view raises no HTML events.
struct DHtmlEventMapEntry {
    int nType;
};

class CDHtmlDialog : public CDialog {
    DECLARE_DYNAMIC(CDHtmlDialog)
public:
    CDHtmlDialog() = default;
    explicit CDHtmlDialog(UINT nIDTemplate, UINT nHtmlResID = 0, CWnd *pParentWnd = nullptr)
        : CDialog(nIDTemplate, pParentWnd), m_nHtmlResID(nHtmlResID) {}
    ~CDHtmlDialog() override;

    // Base initialisation, then the view over the whole client area; loads
    // the dialog's own HTML resource when it has one.
    BOOL OnInitDialog() override;
    // Loads HTML resource nRes of the resource module into the view. FALSE
    // when there is no such resource or it is not well-formed XHTML; the view
    // then has no document.
    BOOL LoadFromResource(UINT nRes);
    // S_OK with the loaded document; E_NOINTERFACE (and null) without one.
    HRESULT GetDHtmlDocument(IHTMLDocument2 **pphtmlDoc);
    virtual const DHtmlEventMapEntry *GetDHtmlEventMap() { return nullptr; }

    // The layer's own: the view's fonts, colours and scroll bar pictures.
    // Takes effect at once (before or after loading).
    void SetViewStyle(const corvex::win::HtmlViewStyle &style);
    HWND GetViewWindow() const { return m_hwndView; }

    UINT m_nHtmlResID = 0;

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    HWND m_hwndView = nullptr;
    IHTMLDocument2 *m_pDocument = nullptr;
    corvex::win::HtmlViewStyle m_style;
};
