// Fuzz target: one received KESL datagram, read the way the clients read a
// reply. The Windows client reads at most 1052 bytes into a zeroed 1052-byte
// buffer and decrypts PktLength bytes of what came, a partial last block read
// whole within the buffer; the other path decrypts within a buffer of exactly
// the received size. Then every text rule runs on the reply text, as 8-bit
// text and as the wide text of the code page.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/kesl_wire.h"
#include "settings/settings.h"
#include "windows/platform/stringapiset.h"

namespace {

const KeslKey &Key()
{
    // The shipped key, so that the seeds decrypt to their texts; any key will do.
    static const KeslKey key = corvex::Settings::Get().PayloadKey().value_or(KeslKey{});
    return key;
}

template <class Ch>
void ReadText(int replyInfo, std::basic_string_view<Ch> text)
{
    auto fields = KeslSplitDeviceInfo<Ch>(text);
    (void)KeslStrToInt<Ch>(fields.webPort);
    for (const auto &entry : KeslParseWifiList<Ch>(text)) (void)entry.ssid.size();
    (void)KeslCloudSignUpResult<Ch>(replyInfo, text);
    (void)KeslCloudBindResult<Ch>(replyInfo, text);
    (void)KeslStrToInt<Ch>(text);
}

void ReadReply(std::uint8_t *buffer, std::size_t bufferSize, std::size_t received)
{
    const int replyInfo = KeslReplyInfo(buffer, received);
    (void)KeslPktId(buffer, received);
    const std::uint32_t wanted = KeslPktLength(buffer, received);
    const KeslPayload payload = KeslDecryptReply(buffer, bufferSize, received, Key());
    // Never more than came, nor more than PktLength asks; anything less, and
    // a last block that came cut, is reported.
    const std::size_t came = received > KESL_HEADER_SIZE ? received - KESL_HEADER_SIZE : 0;
    if (payload.plain > came || payload.plain > wanted) __builtin_trap();
    const bool cut = payload.plain < wanted || (payload.plain + 7) / 8 * 8 > came;
    const KeslPayloadError expected = received < KESL_HEADER_SIZE ? KeslPayloadError::NoHeader
                                      : cut                        ? KeslPayloadError::Incomplete
                                                                   : KeslPayloadError::None;
    if (payload.error != expected) __builtin_trap();
    const std::string text = KeslReplyText(buffer, received);
    if (text.size() > (received > KESL_HEADER_SIZE ? received - KESL_HEADER_SIZE : 0)) __builtin_trap();
    ReadText<char>(replyInfo, text);
    const std::wstring wide = AnsiToWide(text);
    ReadText<wchar_t>(replyInfo, wide);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // As the Windows client: a zeroed 1052-byte buffer, a longer datagram cut.
    std::uint8_t buffer[KESL_REPLY_BUFFER_SIZE] = {};
    const std::size_t received = size < sizeof buffer ? size : sizeof buffer;
    if (received) std::memcpy(buffer, data, received);
    ReadReply(buffer, sizeof buffer, received);

    // Within exactly the received bytes (on the heap, so an overrun shows).
    std::vector<std::uint8_t> exact(data, data + size);
    ReadReply(exact.data(), exact.size(), exact.size());
    return 0;
}
