// The audio renderer: plays PCM (8-bit unsigned or 16-bit signed, one to
// eight channels) on the machine's sound output through SDL's audio queue,
// at the volume IBasicAudio sets. Where no sound output can be opened (a
// machine without sound, a test run) it renders into a null output that
// consumes the samples at their real rate, so the graph behaves the same.
//
// Receive keeps the output at most kAheadMs ahead of what has been heard: it
// waits (and Stop ends the wait) rather than letting a queue grow.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "windows/platform/dshow/streams.h"
#include "windows/platform/dshow/system_filters.h"

namespace {

using Clock = std::chrono::steady_clock;
// How far, in milliseconds of sound, Render lets the output run ahead of playback. At 44100 Hz
// stereo 16-bit (176400 bytes a second) that is 35280 bytes.
constexpr int kAheadMs = 200;
// The IBasicAudio floor in hundredths of a decibel. ApplyVolume treats this value and anything
// below it as silence, with a gain of 0.
constexpr LONG kMinVolume = -10000;

// SDL's audio subsystem, started once for the process.
bool StartSdlAudio()
{
    static std::once_flag once;
    static bool started = false;
    // call_once runs the SDL init on the first call only. A failed init stays recorded as false,
    // so later calls do not retry it and every renderer uses the null output.
    std::call_once(once, [] { started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; });
    return started;
}

class CAudioRenderer;

// Takes PCM from upstream. Active opens the renderer's output and Inactive closes it. Each Receive
// hands the sample's bytes to CAudioRenderer::Render.
class CAudioInputPin final : public CBaseInputPin {
public:
    CAudioInputPin(CAudioRenderer *filter, CCritSec *lock, HRESULT *phr);
    HRESULT CheckMediaType(const CMediaType *pmt) override;
    HRESULT Receive(IMediaSample *pSample) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

private:
    CAudioRenderer *m_renderer;
};

// Uses two locks: m_filterLock guards the graph state and m_mutex guards the output. Run and Pause
// take them in that order.
class CAudioRenderer final : public CBaseFilter, public IBasicAudio {
public:
    CAudioRenderer() : CBaseFilter(L"Audio Renderer", nullptr, &m_filterLock, CLSID_DSoundRender)
    {
        HRESULT hr = S_OK;
        m_pin = new CAudioInputPin(this, &m_filterLock, &hr);
    }
    ~CAudioRenderer() override
    {
        // Closing first wakes any Render still waiting and releases the SDL device before the pin
        // is deleted.
        CloseOutput();
        delete m_pin;
    }

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IBasicAudio)
            return GetInterface(static_cast<IBasicAudio *>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    int GetPinCount() override { return 1; }
    CBasePin *GetPin(int n) override { return n == 0 ? m_pin : nullptr; }

    HRESULT Run(REFERENCE_TIME tStart) override
    {
        CAutoLock lock(&m_filterLock);
        HRESULT hr = CBaseFilter::Run(tStart);
        std::lock_guard<std::mutex> guard(m_mutex);
        // SDL opens devices paused, so queued audio starts playing only here. The null output's
        // clock does not depend on the filter state.
        if (m_device)
            SDL_PauseAudioDevice(m_device, 0);
        return hr;
    }
    HRESULT Pause() override
    {
        CAutoLock lock(&m_filterLock);
        HRESULT hr = CBaseFilter::Pause();
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_device)
            SDL_PauseAudioDevice(m_device, 1);
        return hr;
    }

    // IBasicAudio: hundredths of a decibel, -10000 (silence) to 0.
    HRESULT put_Volume(LONG lVolume) override
    {
        // A rejected value leaves the current volume in place. ApplyVolume reads the volume once
        // per Render, so a change applies from the next sample.
        if (lVolume < kMinVolume || lVolume > 0)
            return E_INVALIDARG;
        m_volume = lVolume;
        return S_OK;
    }
    HRESULT get_Volume(LONG *plVolume) override
    {
        if (!plVolume)
            return E_POINTER;
        *plVolume = m_volume;
        return S_OK;
    }
    HRESULT put_Balance(LONG lBalance) override
    {
        if (lBalance < -10000 || lBalance > 10000)
            return E_INVALIDARG;
        m_balance = lBalance;
        return S_OK;
    }
    HRESULT get_Balance(LONG *plBalance) override
    {
        if (!plBalance)
            return E_POINTER;
        *plBalance = m_balance;
        return S_OK;
    }

    // Opens the sound output for the connection's format; the null output
    // when the machine has none.
    HRESULT OpenOutput(const WAVEFORMATEX &wf)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_format = wf;
        // Clearing the stop flag and the null clock gives a graph run again after Stop a fresh
        // timeline.
        m_stopping = false;
        m_heard = 0;
        m_clockStarted = false;
        // An output that is already open is kept. If the SDL init or the open fails, m_device
        // stays 0, and Render treats that as the null output.
        if (!m_device && StartSdlAudio()) {
            SDL_AudioSpec want{}, have{};
            want.freq = static_cast<int>(wf.nSamplesPerSec);
            // CheckMediaType admits only 8 or 16 bits, so any format that is not 8-bit is 16-bit
            // signed little-endian.
            want.format = wf.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
            want.channels = static_cast<Uint8>(wf.nChannels);
            want.samples = 1024;
            // No allowed changes are passed, so SDL converts from the wanted format itself and the
            // queued bytes keep the connection's layout.
            m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        }
        return S_OK;
    }

    void CloseOutput()
    {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            // The flag is set under the lock so that a Render between its checks sees it. The
            // notify comes after unlocking.
            m_stopping = true;
        }
        m_wake.notify_all();
        // The lock is retaken to close the device. Whichever side wins the mutex, a woken Render
        // checks m_stopping first and returns S_FALSE without using the device.
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_device) {
            SDL_CloseAudioDevice(m_device);
            m_device = 0;
        }
    }

    bool HasDevice()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_device != 0;
    }

    HRESULT Render(const BYTE *data, LONG length);

private:
    void ApplyVolume(std::vector<BYTE> &pcm) const;

    CCritSec m_filterLock;
    CAudioInputPin *m_pin;
    // Atomic because put_Volume takes no lock while ApplyVolume runs on the streaming thread.
    std::atomic<LONG> m_volume{0};
    std::atomic<LONG> m_balance{0};

    std::mutex m_mutex; // the output below
    std::condition_variable m_wake;
    SDL_AudioDeviceID m_device = 0;
    WAVEFORMATEX m_format{};
    bool m_stopping = false;
    bool m_clockStarted = false;
    Clock::time_point m_clockStart;
    std::uint64_t m_heard = 0; // bytes the null output has taken since m_clockStart
    // Reused by each Render so that the volume-scaled copy does not reallocate each time. The
    // caller's buffer is left unchanged.
    std::vector<BYTE> m_scratch;
};

void CAudioRenderer::ApplyVolume(std::vector<BYTE> &pcm) const
{
    // Read once, so a concurrent put_Volume cannot change the gain partway through a buffer.
    const LONG volume = m_volume;
    if (volume >= 0)
        return;
    // Converts hundredths of a decibel to amplitude as 10^(v/2000): -600 gives about 0.501 and
    // -2000 gives 0.1. Because the gain is at most 1, scaled samples stay in range.
    const double gain = volume <= kMinVolume ? 0.0 : std::pow(10.0, static_cast<double>(volume) / 2000.0);
    if (m_format.wBitsPerSample == 8) {
        for (BYTE &b : pcm)
            b = static_cast<BYTE>(std::lround((static_cast<int>(b) - 128) * gain) + 128);
    } else {
        for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
            // The bytes are read as little-endian: 0x00, 0x80 is -32768. Scaled by 0.1 it becomes
            // -3277, which is written back as 0x33, 0xF3.
            const auto v = static_cast<std::int16_t>(pcm[i] | (pcm[i + 1] << 8));
            const auto scaled = static_cast<std::int16_t>(std::lround(v * gain));
            pcm[i] = static_cast<BYTE>(scaled & 0xFF);
            pcm[i + 1] = static_cast<BYTE>((scaled >> 8) & 0xFF);
        }
    }
}

HRESULT CAudioRenderer::Render(const BYTE *data, LONG length)
{
    // An empty sample succeeds without touching the output or the null clock.
    if (length <= 0)
        return S_OK;
    std::unique_lock<std::mutex> lock(m_mutex);
    const DWORD rate = m_format.nAvgBytesPerSec;
    // A zero rate means OpenOutput has not run yet. After Stop, S_FALSE tells the upstream pin to
    // stop delivering.
    if (rate == 0 || m_stopping)
        return S_FALSE;
    // Drops a partial trailing block so that neither output gets a split frame. For example, 1001
    // bytes with nBlockAlign 4 keeps 1000. The max with 1 keeps the modulus nonzero.
    const LONG whole = length - length % std::max<WORD>(m_format.nBlockAlign, 1);
    m_scratch.assign(data, data + whole);
    ApplyVolume(m_scratch);
    const auto ahead = std::chrono::milliseconds(kAheadMs);
    if (m_device) {
        // Wait while the device still has more than the allowance to play.
        const Uint32 allowance = static_cast<Uint32>(static_cast<std::uint64_t>(rate) * kAheadMs / 1000);
        // SDL's queue drains without signalling m_wake, so this polls every 10 ms; only
        // CloseOutput's notify cuts a wait short. The queue can end up holding the allowance plus
        // one sample.
        while (!m_stopping && SDL_GetQueuedAudioSize(m_device) > allowance)
            m_wake.wait_for(lock, std::chrono::milliseconds(10));
        if (m_stopping)
            return S_FALSE;
        return SDL_QueueAudio(m_device, m_scratch.data(), static_cast<Uint32>(m_scratch.size())) == 0 ? S_OK : E_FAIL;
    }
    // The null output: the bytes are heard at their rate from the first one
    // on; after a gap longer than the allowance the clock starts again.
    const Clock::time_point now = Clock::now();
    // Gives the time at which the last counted byte is heard. For example, 88200 bytes at 176400
    // bytes a second is m_clockStart + 0.5 s.
    auto heardAt = [&] {
        return m_clockStart + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(static_cast<double>(m_heard) / rate));
    };
    // The timeline restarts at now for the first sample, or for one that arrives after the earlier
    // bytes were heard more than kAheadMs ago (after a pause or stall). Without this, the renderer
    // would race to catch up.
    if (!m_clockStarted || heardAt() + ahead < now) {
        m_clockStart = now;
        m_heard = 0;
        m_clockStarted = true;
    }
    m_heard += m_scratch.size();
    // Returns once only kAheadMs of sound is left unheard. With a fresh clock, a 200 ms sample's
    // deadline is now, so it returns at once. The next 200 ms sample waits until 200 ms after the
    // clock start.
    m_wake.wait_until(lock, heardAt() - ahead, [&] { return m_stopping; });
    return m_stopping ? S_FALSE : S_OK;
}

CAudioInputPin::CAudioInputPin(CAudioRenderer *filter, CCritSec *lock, HRESULT *phr)
    : CBaseInputPin(L"Audio Renderer input", filter, lock, phr, L"Audio Input pin (rendered)"), m_renderer(filter)
{
}

HRESULT CAudioInputPin::CheckMediaType(const CMediaType *pmt)
{
    if (!pmt)
        return E_POINTER;
    if (pmt->majortype != MEDIATYPE_Audio || pmt->subtype != MEDIASUBTYPE_PCM ||
        pmt->formattype != FORMAT_WaveFormatEx || !pmt->pbFormat || pmt->cbFormat < 16)
        return E_FAIL;
    WAVEFORMATEX wf{};
    // Copies at most sizeof(WAVEFORMATEX), so a 16-byte format leaves cbSize at zero.
    std::memcpy(&wf, pmt->pbFormat, std::min<std::size_t>(pmt->cbFormat, sizeof wf));
    // The derived fields must agree: 48000 Hz stereo 16-bit needs nBlockAlign 4 and
    // nAvgBytesPerSec 192000. Render's trimming and timing use both.
    const bool ok = (wf.wBitsPerSample == 8 || wf.wBitsPerSample == 16) && wf.nChannels >= 1 &&
                    wf.nChannels <= 8 && wf.nSamplesPerSec >= 1000 && wf.nSamplesPerSec <= 192000 &&
                    wf.nBlockAlign == wf.nChannels * wf.wBitsPerSample / 8 &&
                    wf.nAvgBytesPerSec == wf.nSamplesPerSec * wf.nBlockAlign;
    return ok ? S_OK : E_FAIL;
}

HRESULT CAudioInputPin::Active()
{
    WAVEFORMATEX wf{};
    std::memcpy(&wf, m_mt.pbFormat, std::min<std::size_t>(m_mt.cbFormat, sizeof wf));
    return m_renderer->OpenOutput(wf);
}

HRESULT CAudioInputPin::Inactive()
{
    // Closing before the base Inactive wakes any Receive blocked in Render, so that it returns.
    m_renderer->CloseOutput();
    return CBaseInputPin::Inactive();
}

HRESULT CAudioInputPin::Receive(IMediaSample *pSample)
{
    // Only S_OK goes on to Render. The base check's other results, such as those while stopped or
    // flushing, are returned unchanged.
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK)
        return hr;
    BYTE *data = nullptr;
    if (FAILED(pSample->GetPointer(&data)) || !data)
        return E_POINTER;
    // The length is bounded by the buffer size, so an overstated actual length cannot read past
    // the sample.
    return m_renderer->Render(data, std::min(pSample->GetActualDataLength(), pSample->GetSize()));
}

} // namespace

namespace corvex::dshow {

// The nothrow new yields null on allocation failure instead of throwing.
HRESULT CreateAudioRenderer(REFIID riid, void **ppv) { return HandOut(new (std::nothrow) CAudioRenderer, riid, ppv); }

} // namespace corvex::dshow
