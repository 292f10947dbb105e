// GDI+'s image encoders: the list, BMP bytes and JPEG quality, into streams
// and files.
#include <gtest/gtest.h>

#include <turbojpeg.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "windows/platform/gdiplus.h"
#include "windows/platform/stringapiset.h"
#include "windows/platform/winbase.h"

namespace {

using namespace Gdiplus;

// Looks up an encoder by MIME type, sizing the block with GetImageEncodersSize before filling it.
// On no match it records a failure and returns GUID_NULL, which Save rejects.
CLSID Encoder(const wchar_t *mime)
{
    UINT count = 0, size = 0;
    EXPECT_EQ(GetImageEncodersSize(&count, &size), Ok);
    // The codec array is read from a raw byte block of the reported size; the list test expects
    // that size to be exactly count times sizeof(ImageCodecInfo).
    std::vector<BYTE> block(size);
    auto *codecs = reinterpret_cast<ImageCodecInfo *>(block.data());
    EXPECT_EQ(GetImageEncoders(count, size, codecs), Ok);
    for (UINT i = 0; i < count; ++i)
        if (std::wcscmp(codecs[i].MimeType, mime) == 0)
            return codecs[i].Clsid;
    ADD_FAILURE() << "no encoder for " << WideToAnsi(mime);
    return GUID_NULL;
}

std::vector<BYTE> StreamBytes(IStream *stream)
{
    std::uint64_t end = 0;
    // The current position is taken as the length, so this reads back everything written only when
    // called right after a save has left the position at the end.
    stream->Seek(0, STREAM_SEEK_CUR, &end);
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    std::vector<BYTE> bytes(static_cast<std::size_t>(end));
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    // Trimmed to what Read actually returned, in case it delivers fewer bytes than asked.
    bytes.resize(read);
    return bytes;
}

std::uint32_t U32(const std::vector<BYTE> &b, std::size_t at)
{
    std::uint32_t v = 0;
    // Copies four bytes in host order; BMP header fields are stored little-endian.
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The first value of the first quantisation table: libjpeg scales the
// standard table's 16 by (200 - 2q) % for q >= 50.
int FirstQuantiser(const std::vector<BYTE> &jpeg)
{
    // 0xFF 0xDB marks a quantisation table; two length bytes and a precision/id byte follow, so
    // the first value is at i + 5. Returns -1 when no table is found.
    for (std::size_t i = 0; i + 5 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDB)
            return jpeg[i + 5];
    return -1;
}

TEST(GdiplusEncoders, ListJpegAndBmp)
{
    UINT count = 0, size = 0;
    ASSERT_EQ(GetImageEncodersSize(&count, &size), Ok);
    // Exactly two encoders are expected, JPEG and BMP.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(size, count * sizeof(ImageCodecInfo));
    std::vector<BYTE> block(size);
    auto *codecs = reinterpret_cast<ImageCodecInfo *>(block.data());
    // A count one too large or a size one byte short is rejected with InvalidParameter.
    EXPECT_EQ(GetImageEncoders(count + 1, size, codecs), InvalidParameter);
    EXPECT_EQ(GetImageEncoders(count, size - 1, codecs), InvalidParameter);
    EXPECT_NE(Encoder(L"image/jpeg"), Encoder(L"image/bmp"));
}

TEST(GdiplusEncoders, BmpIsA24BitBottomUpFile)
{
    Bitmap bitmap(3, 2);
    bitmap.SetPixel(0, 0, Color(255, 0, 0));   // top left: red
    bitmap.SetPixel(2, 1, Color(0, 0, 255));   // bottom right: blue
    bitmap.SetPixel(0, 1, Color(0, 255, 0));   // bottom left: green
    IStream *stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    const CLSID bmp = Encoder(L"image/bmp");
    ASSERT_EQ(bitmap.Save(stream, &bmp), Ok);
    const std::vector<BYTE> b = StreamBytes(stream);
    stream->Release();
    // Rows of 3 pixels take 12 bytes (padded to whole words).
    ASSERT_EQ(b.size(), 78u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    // A 54-byte header plus two 12-byte rows gives 78 bytes, and the two rows give the 24 bytes of
    // image size.
    EXPECT_EQ(U32(b, 2), 78u);  // file size
    EXPECT_EQ(U32(b, 10), 54u); // pixel offset
    EXPECT_EQ(U32(b, 14), 40u); // header size
    EXPECT_EQ(U32(b, 18), 3u);  // width
    EXPECT_EQ(U32(b, 22), 2u);  // height: positive, bottom-up
    EXPECT_EQ(b[26] | b[27] << 8, 1);  // planes
    EXPECT_EQ(b[28] | b[29] << 8, 24); // bits
    EXPECT_EQ(U32(b, 30), 0u);  // no compression
    EXPECT_EQ(U32(b, 34), 24u); // image size
    // First stored row: the bottom one, blue-green-red bytes.
    const std::vector<BYTE> green{0, 255, 0}, blue{255, 0, 0}, red{0, 0, 255};
    // The stored bottom row starts at 54, with three bytes per pixel, so x = 2 starts at 60; bytes
    // 63 to 65 pad the row, and the top row starts at 66 with red.
    EXPECT_EQ(std::vector<BYTE>(b.begin() + 54, b.begin() + 57), green);
    EXPECT_EQ(std::vector<BYTE>(b.begin() + 60, b.begin() + 63), blue);
    EXPECT_EQ(std::vector<BYTE>(b.begin() + 66, b.begin() + 69), red);
    EXPECT_EQ(b[63] | b[64] | b[65], 0); // row padding
}

TEST(GdiplusEncoders, JpegQualityReachesTheFile)
{
    // mkdtemp fills in the X's to make a fresh directory; the file and the directory are removed
    // at the end.
    char dir[] = "/tmp/corvex-gdiplus-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/q.jpg";
    Bitmap bitmap(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            bitmap.SetPixel(x, y, Color(static_cast<BYTE>(x * 4), static_cast<BYTE>(y * 5), 90));
    const CLSID jpeg = Encoder(L"image/jpeg");
    // Traced with the scaling in the comment above FirstQuantiser: quality 90 gives 16 × 20 / 100
    // = 3.2, stored as 3; quality 50 gives 16; with no parameter, 8 is what quality 75 gives (16 ×
    // 50 / 100).
    struct Case {
        long quality; // < 0: no parameter
        int quantiser;
    } cases[] = {{90, 3}, {50, 16}, {-1, 8}};
    for (const Case &c : cases) {
        // For the -1 case the cast value is never read, since no parameters are passed.
        ULONG quality = static_cast<ULONG>(c.quality);
        EncoderParameters params{};
        params.Count = 1;
        params.Parameter[0].Guid = EncoderQuality;
        params.Parameter[0].Type = EncoderParameterValueTypeLong;
        params.Parameter[0].NumberOfValues = 1;
        params.Parameter[0].Value = &quality;
        // Every case overwrites the same file, so each check reads only that case's output.
        ASSERT_EQ(bitmap.Save(AnsiToWide(path.c_str()).c_str(), &jpeg, c.quality < 0 ? nullptr : &params), Ok);
        std::ifstream f(path, std::ios::binary);
        const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 2u);
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xD8);
        EXPECT_EQ(FirstQuantiser(bytes), c.quantiser) << "quality " << c.quality;
        int w = 0, h = 0, sub = 0, cs = 0;
        tjhandle tj = tjInitDecompress();
        // Reading the header with libjpeg-turbo checks that the file parses and keeps the 64 by 48
        // size.
        EXPECT_EQ(tjDecompressHeader3(tj, bytes.data(), static_cast<unsigned long>(bytes.size()), &w, &h, &sub, &cs), 0);
        tjDestroy(tj);
        EXPECT_EQ(w, 64);
        EXPECT_EQ(h, 48);
    }
    std::remove(path.c_str());
    rmdir(dir);
}

// A JPEG loaded from a stream and saved as a BMP is decoded straight into
// the BMP: the same file as its decoded pixels give, into a growing stream
// or a fixed block with room; a fixed block without room fails the save.
TEST(GdiplusEncoders, JpegSavedAsBmpIsItsDecodedPicture)
{
    const int w = 13, h = 7; // padded rows
    Bitmap bitmap(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bitmap.SetPixel(x, y, Color(static_cast<BYTE>(x * 19), static_cast<BYTE>(y * 33), 140));
    IStream *jpegStream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &jpegStream), S_OK);
    const CLSID jpeg = Encoder(L"image/jpeg"), bmp = Encoder(L"image/bmp");
    ASSERT_EQ(bitmap.Save(jpegStream, &jpeg), Ok);
    const std::vector<BYTE> jpegBytes = StreamBytes(jpegStream);
    jpegStream->Release();

    // The bytes are copied into a movable global block, and the stream is created with ownership
    // of it, so releasing the stream frees the block.
    auto load = [](const std::vector<BYTE> &bytes) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        IStream *stream = nullptr;
        CreateStreamOnHGlobal(block, TRUE, &stream);
        Image *image = Image::FromStream(stream);
        stream->Release();
        return image;
    };
    // The reference: the picture's pixels (a clone draws them) saved as BMP.
    Image *reference = load(jpegBytes);
    Image *drawn = reference->Clone();
    IStream *out = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &out), S_OK);
    ASSERT_EQ(drawn->Save(out, &bmp), Ok);
    const std::vector<BYTE> want = StreamBytes(out);
    out->Release();
    delete drawn;
    delete reference;
    // A 13-pixel row takes 39 bytes, padded to 40, so 54 + 40 × 7 = 334 bytes.
    ASSERT_EQ(want.size(), 54u + 40u * h);

    // Room 0 uses a growing stream with no block; want + 10 gives a fixed block with spare room;
    // want - 1 gives a fixed block one byte short, where the save must fail.
    for (std::size_t room : {std::size_t{0}, want.size() + 10, want.size() - 1}) {
        SCOPED_TRACE(room);
        Image *image = load(jpegBytes);
        ASSERT_EQ(image->GetLastStatus(), Ok);
        EXPECT_EQ(image->GetWidth(), static_cast<UINT>(w));
        EXPECT_EQ(image->GetHeight(), static_cast<UINT>(h));
        HGLOBAL block = room ? GlobalAlloc(GMEM_FIXED, room) : nullptr;
        IStream *stream = nullptr;
        // With FALSE the stream leaves the block alone, so the block is freed explicitly after the
        // release.
        ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &stream), S_OK);
        if (room >= want.size()) {
            ASSERT_EQ(image->Save(stream, &bmp), Ok);
            const auto *bytes = static_cast<const BYTE *>(GlobalLock(block));
            // Only the first want.size() bytes are compared, since the block has ten spare bytes
            // after the file.
            EXPECT_EQ(std::vector<BYTE>(bytes, bytes + want.size()), want);
            GlobalUnlock(block);
        } else if (room) {
            EXPECT_NE(image->Save(stream, &bmp), Ok);
        } else {
            ASSERT_EQ(image->Save(stream, &bmp), Ok);
            EXPECT_EQ(StreamBytes(stream), want);
        }
        stream->Release();
        if (block)
            GlobalFree(block);
        delete image;
    }

    // Bytes that only start like a JPEG load as no picture.
    Image *image = load(std::vector<BYTE>{0xFF, 0xD8, 0xFF, 0xE0, 0x00});
    EXPECT_NE(image->GetLastStatus(), Ok);
    EXPECT_EQ(image->GetWidth(), 0u);
    delete image;
}

TEST(GdiplusEncoders, FailuresAreReported)
{
    Bitmap bitmap(32, 32);
    const CLSID jpeg = Encoder(L"image/jpeg");
    // A fixed block too small for the file.
    HGLOBAL small = GlobalAlloc(GMEM_FIXED, 16);
    IStream *stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(small, TRUE, &stream), S_OK);
    EXPECT_NE(bitmap.Save(stream, &jpeg), Ok);
    stream->Release();
    EXPECT_NE(bitmap.Save(L"/nonexistent-folder/x.jpg", &jpeg), Ok);
    EXPECT_NE(bitmap.Save(L"/tmp/x.jpg", &GUID_NULL), Ok); // no such encoder
    // A null stream is reported specifically as InvalidParameter, unlike the other failures, which
    // are only checked as not Ok.
    EXPECT_EQ(bitmap.Save(static_cast<IStream *>(nullptr), &jpeg), InvalidParameter);
}

} // namespace
