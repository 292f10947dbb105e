// The class library's value types: CPoint, CSize, CRect.
#pragma once

#include <algorithm>

#include "windows/platform/winuser_ui.h"

// A SIZE with constructors; the SIZE constructor converts implicitly, so Win32 results can be
// assigned directly.
class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int x, int y) : SIZE{x, y} {}
    CSize(SIZE s) : SIZE(s) {}
    bool operator==(const CSize &o) const { return cx == o.cx && cy == o.cy; }
};

// A POINT with arithmetic: adding or subtracting a CSize moves the point.
class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x0, int y0) : POINT{x0, y0} {}
    CPoint(POINT p) : POINT(p) {}
    // The low and high words of a message's lParam, signed.
    explicit CPoint(LPARAM l) : POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)} {}
    void Offset(int dx, int dy) { x += dx, y += dy; }
    bool operator==(const CPoint &o) const { return x == o.x && y == o.y; }
    bool operator!=(const CPoint &o) const { return !(*this == o); }
    CPoint operator+(const CSize &s) const { return {x + s.cx, y + s.cy}; }
    CPoint operator-(const CSize &s) const { return {x - s.cx, y - s.cy}; }
    // The difference of two points is a size: (5,7) minus (2,3) gives cx 3, cy 4.
    CSize operator-(const CPoint &p) const { return {x - p.x, y - p.y}; }
};

class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT &r) : RECT(r) {}
    // A null pointer gives the all-zero rectangle instead of being dereferenced.
    CRect(const RECT *r) : RECT(r ? *r : RECT{0, 0, 0, 0}) {}
    // The size extends right and down from the point: point (10,20) with size (30,5) gives
    // 10,20,40,25.
    CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return {Width(), Height()}; }
    CPoint TopLeft() const { return {left, top}; }
    CPoint BottomRight() const { return {right, bottom}; }
    // Integer division truncates toward zero: left 0, right 5 gives x 2; left -5, right 0 gives
    // -2.
    CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
    bool IsRectEmpty() const { return ::IsRectEmpty(this) != FALSE; }
    // Unlike IsRectEmpty, this is true only when all four sides are zero; a rectangle 5,5,5,5 is
    // empty but not null.
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool PtInRect(POINT p) const { return ::PtInRect(this, p) != FALSE; }
    void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
    void OffsetRect(POINT p) { ::OffsetRect(this, p.x, p.y); }
    void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
    // Shrinks each side, so the width drops by 2*dx: 0,0,10,10 deflated by 2,1 becomes 2,1,8,9.
    void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
    // Moves without resizing by offsetting by the gap to the new corner: 10,10,30,20 moved to 0,5
    // becomes 0,5,20,15.
    void MoveToXY(int x, int y) { ::OffsetRect(this, x - left, y - top); }
    void MoveToX(int x) { ::OffsetRect(this, x - left, 0); }
    void MoveToY(int y) { ::OffsetRect(this, 0, y - top); }
    bool IntersectRect(const RECT *a, const RECT *b) { return ::IntersectRect(this, a, b) != FALSE; }
    bool UnionRect(const RECT *a, const RECT *b) { return ::UnionRect(this, a, b) != FALSE; }
    // Swaps reversed edges so that left <= right and top <= bottom: 10,0,2,5 becomes 2,0,10,5.
    void NormalizeRect() {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }
    bool operator==(const RECT &o) const { return ::EqualRect(this, &o) != FALSE; }
    bool operator!=(const RECT &o) const { return !(*this == o); }
    // Lets a CRect be passed wherever a Win32 function takes a RECT pointer.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};
