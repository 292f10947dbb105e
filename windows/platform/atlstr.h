// CString: the class library's wide string, and CStringA, its 8-bit sibling.
// Value semantics over std::basic_string. Conversions between the two go
// through the thread's ANSI code page (the text.codepage setting).
//
// Format follows the original's printf dialect: in a wide format, %s and %c
// take wide arguments and %S / %C narrow ones (hs/hc and ls/lc as usual).
#pragma once

#include <algorithm>
#include <cstdarg>
#include <type_traits>
#include <string>
#include <string_view>

#include "windows/platform/windef.h"

namespace corvex::win::detail {
std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view text);
} // namespace corvex::win::detail

// Ch is the element type of the stored string; YCHAR is the other of char and wchar_t, the type
// taken by the converting constructors. Every operation works on the single std::basic_string
// member, so copies and moves follow its value semantics.
template <class Ch>
class CStringT {
public:
    using XCHAR = Ch;
    using YCHAR = std::conditional_t<std::is_same_v<Ch, wchar_t>, char, wchar_t>;
    using PCXSTR = const Ch *;
    using String = std::basic_string<Ch>;

    CStringT() = default;
    CStringT(const Ch *text) : s_(text ? text : EmptyText()) {}
    // Copies exactly length characters, embedded NULs included; a negative length or a null
    // pointer gives an empty string.
    CStringT(const Ch *text, int length) : s_(text ? String(text, static_cast<std::size_t>(std::max(length, 0))) : String()) {}
    // A null pointer gives an empty string; otherwise the text goes through Convert.
    CStringT(const YCHAR *text) : s_(text ? Convert(std::basic_string_view<YCHAR>(text)) : String()) {} // ANSI code page
    // A negative repeat gives an empty string; a character with repeat 3 gives three copies.
    CStringT(Ch c, int repeat = 1) : s_(static_cast<std::size_t>(std::max(repeat, 0)), c) {}
    CStringT(const String &s) : s_(s) {}
    CStringT(String &&s) : s_(std::move(s)) {}
    CStringT(std::basic_string_view<Ch> s) : s_(s) {}
    CStringT(const CStringT<YCHAR> &other) : s_(Convert(other.view())) {}

    // The pointer points into s_ and stays valid only until the string is next changed.
    operator PCXSTR() const { return s_.c_str(); }
    PCXSTR GetString() const { return s_.c_str(); }
    const String &str() const { return s_; }
    std::basic_string_view<Ch> view() const { return s_; }

    int GetLength() const { return static_cast<int>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    // at() throws std::out_of_range past the end; a negative index turns into a huge size_t and
    // throws as well.
    Ch GetAt(int i) const { return s_.at(static_cast<std::size_t>(i)); }
    void SetAt(int i, Ch c) { s_.at(static_cast<std::size_t>(i)) = c; }
    Ch operator[](int i) const { return GetAt(i); }

    CStringT &operator=(const Ch *text)
    {
        // Assigning null clears the string instead of reading through the pointer.
        s_ = text ? text : EmptyText();
        return *this;
    }
    CStringT &operator=(Ch c)
    {
        s_.assign(1, c);
        return *this;
    }
    CStringT &operator+=(const CStringT &o)
    {
        s_ += o.s_;
        return *this;
    }
    CStringT &operator+=(const Ch *text)
    {
        if (text) s_ += text;
        return *this;
    }
    CStringT &operator+=(Ch c)
    {
        s_ += c;
        return *this;
    }
    void Append(const Ch *text, int length)
    {
        // Null text or a length of zero or less appends nothing.
        if (text && length > 0) s_.append(text, static_cast<std::size_t>(length));
    }
    void AppendChar(Ch c) { s_ += c; }

    friend CStringT operator+(const CStringT &a, const CStringT &b) { return CStringT(a.s_ + b.s_); }
    friend CStringT operator+(const CStringT &a, const Ch *b) { return CStringT(a.s_ + (b ? b : EmptyText())); }
    friend CStringT operator+(const Ch *a, const CStringT &b) { return CStringT((a ? a : EmptyText()) + b.s_); }
    friend CStringT operator+(const CStringT &a, Ch c) { return CStringT(a.s_ + c); }
    friend bool operator==(const CStringT &a, const CStringT &b) { return a.s_ == b.s_; }
    // A null pointer compares equal to an empty string.
    friend bool operator==(const CStringT &a, const Ch *b) { return a.s_ == (b ? b : EmptyText()); }
    friend bool operator<(const CStringT &a, const CStringT &b) { return a.s_ < b.s_; }

    // The result is std::basic_string's compare: negative, zero or positive, not necessarily -1, 0
    // or 1.
    int Compare(const Ch *o) const { return s_.compare(o ? o : EmptyText()); }
    int CompareNoCase(const Ch *o) const;

    // start is clamped into [0, length], so a negative start searches from 0; Pos turns a miss
    // into -1.
    int Find(Ch c, int start = 0) const { return Pos(s_.find(c, Clamp(start))); }
    int Find(const Ch *sub, int start = 0) const
    {
        // A start past the end returns -1 at once; a start equal to the length still searches,
        // matching only an empty sub.
        if (!sub || start > GetLength()) return -1;
        return Pos(s_.find(sub, Clamp(start)));
    }
    int ReverseFind(Ch c) const { return Pos(s_.rfind(c)); }
    int FindOneOf(const Ch *set) const { return set ? Pos(s_.find_first_of(set)) : -1; }

    CStringT Mid(int first) const { return Mid(first, GetLength()); }
    // Negative arguments are raised to 0 and substr clips count at the end: "hello".Mid(1, 3) is
    // "ell", Mid(3, 10) is "lo", Mid(5) is empty.
    CStringT Mid(int first, int count) const
    {
        first = std::max(first, 0);
        count = std::max(count, 0);
        if (first >= GetLength()) return CStringT();
        return CStringT(s_.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
    }
    CStringT Left(int count) const { return Mid(0, count); }
    CStringT Right(int count) const
    {
        // Clamping keeps the subtraction from underflowing: "hello".Right(2) is "lo", Right(9) is
        // the whole string.
        count = std::clamp(count, 0, GetLength());
        return CStringT(s_.substr(s_.size() - static_cast<std::size_t>(count)));
    }
    CStringT SpanIncluding(const Ch *set) const
    {
        // Pos0 turns "no character outside the set" into the full length: "123ab" with the digits
        // gives "123", an all-digit string gives itself, and a null set gives empty.
        return Left(set ? Pos0(s_.find_first_not_of(set)) : 0);
    }
    // The leading run free of set characters; a null set keeps the whole string.
    CStringT SpanExcluding(const Ch *set) const { return Left(set ? Pos0(s_.find_first_of(set)) : GetLength()); }

    CStringT &MakeUpper();
    CStringT &MakeLower();
    CStringT &Trim() { return TrimRight().TrimLeft(); }
    CStringT &TrimLeft();
    CStringT &TrimRight();
    CStringT &Trim(Ch c) { return TrimRight(c).TrimLeft(c); }
    CStringT &TrimLeft(Ch c)
    {
        // The leading run is counted first and erased in one call, not one character at a time.
        std::size_t i = 0;
        while (i < s_.size() && s_[i] == c) ++i;
        s_.erase(0, i);
        return *this;
    }
    CStringT &TrimRight(Ch c)
    {
        while (!s_.empty() && s_.back() == c) s_.pop_back();
        return *this;
    }
    int Replace(Ch from, Ch to);
    int Replace(const Ch *from, const Ch *to);
    int Remove(Ch c);
    int Insert(int index, const Ch *text);
    int Delete(int index, int count = 1);
    CStringT Tokenize(const Ch *delimiters, int &start) const;

    void Format(const Ch *format, ...);
    void AppendFormat(const Ch *format, ...);
    void FormatV(const Ch *format, va_list args);

    // A writable buffer of at least minLength characters; ReleaseBuffer takes
    // the text back up to its NUL (or newLength characters).
    Ch *GetBuffer(int minLength = 0)
    {
        // Only grows: a smaller minLength keeps the text, and growth pads with NUL characters.
        if (minLength > GetLength()) s_.resize(static_cast<std::size_t>(minLength));
        return s_.data();
    }
    Ch *GetBufferSetLength(int length)
    {
        // Sets the length exactly, cutting or NUL-padding; a negative length empties the string.
        s_.resize(static_cast<std::size_t>(std::max(length, 0)));
        return s_.data();
    }
    void ReleaseBuffer(int newLength = -1)
    {
        // A negative newLength takes the text up to the first NUL written into the buffer.
        if (newLength < 0) newLength = static_cast<int>(std::char_traits<Ch>::length(s_.c_str()));
        // Capped at the current length, so ReleaseBuffer can only shorten.
        s_.resize(static_cast<std::size_t>(std::min(newLength, GetLength())));
    }

private:
    static String Convert(std::basic_string_view<YCHAR> text)
    {
        // if constexpr picks the direction at compile time: the wide class converts narrow input
        // with AnsiToWide, the narrow class wide input with WideToAnsi.
        if constexpr (std::is_same_v<Ch, wchar_t>) return corvex::win::detail::AnsiToWide(text);
        else return corvex::win::detail::WideToAnsi(text);
    }
    static const Ch *EmptyText()
    {
        // A static array, so the pointer stays valid for the whole program; it stands in wherever
        // a null pointer means empty text.
        static const Ch empty[1] = {0};
        return empty;
    }
    std::size_t Clamp(int start) const { return static_cast<std::size_t>(std::clamp(start, 0, GetLength())); }
    // Maps npos to -1, the not-found result of the Find members.
    static int Pos(std::size_t p) { return p == String::npos ? -1 : static_cast<int>(p); }
    // Maps npos to the length, so the span members take everything when no stop character occurs.
    int Pos0(std::size_t p) const { return p == String::npos ? GetLength() : static_cast<int>(p); }

    String s_;
};

using CStringW = CStringT<wchar_t>;
using CStringA = CStringT<char>;
using CString = CStringW;

// Explicit instantiation declarations: files that include this header do not instantiate the two
// classes themselves but link to one instantiation.
extern template class CStringT<wchar_t>;
extern template class CStringT<char>;
