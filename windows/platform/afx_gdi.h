// The class library's drawing classes: CGdiObject and its kinds, CDC and the
// paint and client device contexts.
#pragma once

#include "windows/platform/afx_types.h"
#include "windows/platform/atlstr.h"
#include "windows/platform/wingdi.h"

// Forward declaration for the paint and client DC constructors.
class CWnd;

// Owns one GDI handle: the destructor deletes whatever is still attached, and Detach gives
// ownership up. Copying is deleted, so a copy cannot delete the same handle a second time.
class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject() { DeleteObject(); }
    CGdiObject(const CGdiObject &) = delete;
    CGdiObject &operator=(const CGdiObject &) = delete;

    HGDIOBJ m_hObject = nullptr;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    // Refuses a null handle and refuses to replace one already held. A failed creation through the
    // Create methods therefore returns FALSE.
    BOOL Attach(HGDIOBJ object) {
        if (m_hObject || !object) return FALSE;
        m_hObject = object;
        return TRUE;
    }
    HGDIOBJ Detach() {
        HGDIOBJ h = m_hObject;
        m_hObject = nullptr;
        return h;
    }
    // Detaches before deleting, so the object is empty afterwards whatever the result. It returns
    // FALSE when nothing is attached.
    BOOL DeleteObject() {
        if (!m_hObject) return FALSE;
        return ::DeleteObject(Detach());
    }
    // Fills at most size bytes of out with the object's description.
    int GetObject(int size, LPVOID out) const { return ::GetObjectW(m_hObject, size, out); }
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONTW *lf) { return Attach(::CreateFontIndirectW(lf)); }
    // Size in tenths of a point.
    BOOL CreatePointFont(int pointSize, LPCWSTR face, class CDC *dc = nullptr);
    // lfHeight is read as tenths of a point and turned into a negative pixel height.
    BOOL CreatePointFontIndirect(const LOGFONTW *lf, class CDC *dc = nullptr);
    int GetLogFont(LOGFONTW *lf) const { return GetObject(sizeof(LOGFONTW), lf); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    static CFont *FromHandle(HFONT font);
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    // The constructor cannot report failure. Check m_hObject afterwards.
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
    // The stock handle is attached like any other, so the destructor later passes it to
    // ::DeleteObject.
    BOOL CreateStockObject(int index) { return Attach(::GetStockObject(index)); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
    static CBrush *FromHandle(HBRUSH brush);
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // The constructor cannot report failure. Check m_hObject afterwards.
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBitmap : public CGdiObject {
public:
    BOOL CreateCompatibleBitmap(class CDC *dc, int width, int height);
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bits, const void *data) {
        return Attach(::CreateBitmap(width, height, planes, bits, data));
    }
    int GetBitmap(BITMAP *bm) const { return GetObject(sizeof(BITMAP), bm); }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    static CBitmap *FromHandle(HBITMAP bitmap);
};

class CRgn : public CGdiObject {
public:
    BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
    BOOL CreateRectRgnIndirect(LPCRECT r) { return Attach(::CreateRectRgnIndirect(r)); }
    BOOL CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) { return Attach(::CreateRoundRectRgn(l, t, r, b, w, h)); }
    BOOL CreateEllipticRgn(int l, int t, int r, int b) { return Attach(::CreateEllipticRgn(l, t, r, b)); }
    // This region must already exist as the destination, and a must be non-null. b may be null.
    int CombineRgn(const CRgn *a, const CRgn *b, int mode) {
        return ::CombineRgn(static_cast<HRGN>(m_hObject), static_cast<HRGN>(a->m_hObject),
                            b ? static_cast<HRGN>(b->m_hObject) : nullptr, mode);
    }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion(static_cast<HRGN>(m_hObject), x, y); }
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
};

// Holds one HDC. m_bOwn decides whether the destructor deletes it: true after CreateCompatibleDC,
// false after Attach and in the paint and client DCs.
class CDC {
public:
    CDC() = default;
    virtual ~CDC() {
        if (m_hDC && m_bOwn) ::DeleteDC(m_hDC);
    }
    CDC(const CDC &) = delete;
    CDC &operator=(const CDC &) = delete;

    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    static CDC *FromHandle(HDC hdc);

    // An attached DC belongs to someone else, so it is marked not owned.
    BOOL Attach(HDC hdc) {
        if (m_hDC || !hdc) return FALSE;
        m_hDC = hdc;
        m_bOwn = false;
        return TRUE;
    }
    // Leaves m_bOwn unchanged and only gives up the handle.
    HDC Detach() {
        HDC h = m_hDC;
        m_hDC = nullptr;
        return h;
    }
    // A null dc makes a DC compatible with the screen, and the result is owned.
    BOOL CreateCompatibleDC(CDC *dc) {
        m_hDC = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
        m_bOwn = true;
        return m_hDC != nullptr;
    }
    // Deletes the DC whatever m_bOwn says.
    BOOL DeleteDC() {
        if (!m_hDC) return FALSE;
        return ::DeleteDC(Detach());
    }

    // The typed overloads return the previously selected object as a per-thread temporary, valid
    // until temporaries are cleared.
    CGdiObject *SelectObject(CGdiObject *object);
    CBitmap *SelectObject(CBitmap *bitmap);
    CFont *SelectObject(CFont *font);
    CBrush *SelectObject(CBrush *brush);
    CGdiObject *SelectStockObject(int index);
    // Returns the raw previous handle, with no wrapper.
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }

    BOOL BitBlt(int x, int y, int w, int h, CDC *src, int sx, int sy, DWORD rop) {
        return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, rop);
    }
    BOOL StretchBlt(int x, int y, int w, int h, CDC *src, int sx, int sy, int sw, int sh, DWORD rop) {
        return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, rop);
    }
    BOOL AlphaBlend(int x, int y, int w, int h, CDC *src, int sx, int sy, int sw, int sh, BLENDFUNCTION blend) {
        return ::AlphaBlend(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, blend);
    }
    void FillRect(LPCRECT rect, CBrush *brush) { ::FillRect(m_hDC, rect, brush ? static_cast<HBRUSH>(*brush) : nullptr); }
    void FillSolidRect(LPCRECT rect, COLORREF color);
    // Width and height become right and bottom: 10,10,5,3 fills {10,10,15,13}.
    void FillSolidRect(int x, int y, int w, int h, COLORREF color) {
        RECT r{x, y, x + w, y + h};
        FillSolidRect(&r, color);
    }
    // A one-pixel edge: top and left in the first colour, right and bottom
    // (with both right-hand corners) in the second.
    void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight) {
        Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft, bottomRight);
    }
    void Draw3dRect(int x, int y, int w, int h, COLORREF topLeft, COLORREF bottomRight);
    // The dotted focus outline: every other pixel inverted, so a second call
    // with the same rectangle takes it away again.
    void DrawFocusRect(LPCRECT rect);
    void FrameRect(LPCRECT rect, CBrush *brush) { ::FrameRect(m_hDC, rect, brush ? static_cast<HBRUSH>(*brush) : nullptr); }
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(LPCRECT r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
    // Returns the previous current position.
    CPoint MoveTo(int x, int y) {
        POINT old{};
        ::MoveToEx(m_hDC, x, y, &old);
        return old;
    }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }

    int DrawText(LPCWSTR text, int count, LPRECT rect, UINT format) { return ::DrawTextW(m_hDC, text, count, rect, format); }
    int DrawText(const CString &text, LPRECT rect, UINT format) {
        return ::DrawTextW(m_hDC, text.GetString(), text.GetLength(), rect, format);
    }
    BOOL TextOut(int x, int y, const CString &text) { return ::TextOutW(m_hDC, x, y, text.GetString(), text.GetLength()); }
    // The extent is measured with the font currently selected into the DC.
    CSize GetTextExtent(const CString &text) const {
        SIZE s{};
        ::GetTextExtentPoint32W(m_hDC, text.GetString(), text.GetLength(), &s);
        return s;
    }
    CSize GetTextExtent(LPCWSTR text, int count) const {
        SIZE s{};
        ::GetTextExtentPoint32W(m_hDC, text, count, &s);
        return s;
    }
    BOOL GetTextMetrics(TEXTMETRICW *tm) const { return ::GetTextMetricsW(m_hDC, tm); }
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
    int GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }
    int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
    // Returns the previous viewport origin.
    CPoint SetViewportOrg(int x, int y) {
        POINT old{};
        ::SetViewportOrgEx(m_hDC, x, y, &old);
        return old;
    }

protected:
    // A default-constructed CDC counts as owner. Attach and the derived DCs set this false.
    bool m_bOwn = true;
};

// Wraps BeginPaint and EndPaint for its lifetime. m_ps holds what BeginPaint filled in.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd *wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

protected:
    HWND m_hWnd;
};

// Gets the window's DC in the constructor and releases it in the destructor.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd *wnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd;
};

// Builds wholly on CClientDC, so it gets and releases its DC the same way.
class CWindowDC : public CClientDC {
public:
    explicit CWindowDC(CWnd *wnd) : CClientDC(wnd) {}
};
