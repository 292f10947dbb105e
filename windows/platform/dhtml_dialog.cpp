// CDHtmlDialog over the layer's HTML view.
#include "windows/platform/afxdhtml.h"

#include "windows/platform/resources.h"

namespace {

// The document interfaces of a view window: the view owns its document, so
// these only point back at the window.
class ViewDocument final : public IHTMLDocument2, public IHTMLWindow2 {
public:
    // One object implements both document interfaces: get_parentWindow hands out this same object
    // as the window, and focus moves the keyboard focus to the view window.
    explicit ViewDocument(HWND view) : m_view(view) {}
    HRESULT get_parentWindow(IHTMLWindow2 **ppWindow) override {
        if (!ppWindow) return E_POINTER;
        *ppWindow = this;
        return S_OK;
    }
    HRESULT focus() override {
        SetFocus(m_view);
        return S_OK;
    }

private:
    HWND m_view;
};

} // namespace

IMPLEMENT_DYNAMIC(CDHtmlDialog, CDialog)

BEGIN_MESSAGE_MAP(CDHtmlDialog, CDialog)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CDHtmlDialog::~CDHtmlDialog() { delete static_cast<ViewDocument *>(m_pDocument); }

// Creates the view covering the client area, applies the stored style, and then loads the HTML
// resource when an ID was set.
BOOL CDHtmlDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    corvex::win::RegisterHtmlViewClass();
    RECT rc{};
    GetClientRect(&rc);
    m_hwndView = CreateWindowExW(0, corvex::win::kHtmlViewClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, rc.right, rc.bottom,
                                 m_hWnd, nullptr, AfxGetResourceHandle(), nullptr);
    corvex::win::HtmlViewSetStyle(m_hwndView, m_style);
    if (m_nHtmlResID) LoadFromResource(m_nHtmlResID);
    return TRUE;
}

// Reads a resource of type HTML and parses it as XHTML. The view is given the result even when it
// is empty, so a failed load clears the view and returns FALSE.
BOOL CDHtmlDialog::LoadFromResource(UINT nRes) {
    if (!m_hwndView) return FALSE;
    std::optional<corvex::win::HtmlDocument> doc;
    HMODULE module = AfxGetResourceHandle();
    if (HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(static_cast<WORD>(nRes)), L"HTML")) {
        HGLOBAL data = LoadResource(module, res);
        const void *bytes = data ? LockResource(data) : nullptr;
        if (bytes)
            doc = corvex::win::ParseXhtml(
                std::span<const std::uint8_t>(static_cast<const std::uint8_t *>(bytes), SizeofResource(module, res)));
    }
    bool ok = doc.has_value();
    corvex::win::HtmlViewSetDocument(m_hwndView, std::move(doc));
    return ok ? TRUE : FALSE;
}

// Creates the document object once, on the first successful call, and reuses it afterwards; the
// destructor deletes it. Fails with E_NOINTERFACE while there is no view or the view has no
// document.
HRESULT CDHtmlDialog::GetDHtmlDocument(IHTMLDocument2 **pphtmlDoc) {
    if (!pphtmlDoc) return E_POINTER;
    *pphtmlDoc = nullptr;
    if (!m_hwndView || !corvex::win::HtmlViewDocument(m_hwndView)) return E_NOINTERFACE;
    if (!m_pDocument) m_pDocument = static_cast<IHTMLDocument2 *>(new ViewDocument(m_hwndView));
    *pphtmlDoc = m_pDocument;
    return S_OK;
}

// The style is stored so that OnInitDialog can apply it when this is called before the view
// exists.
void CDHtmlDialog::SetViewStyle(const corvex::win::HtmlViewStyle &style) {
    m_style = style;
    if (m_hwndView) corvex::win::HtmlViewSetStyle(m_hwndView, style);
}

// Keeps the view covering the whole client area.
void CDHtmlDialog::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    if (m_hwndView) ::SetWindowPos(m_hwndView, nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}
