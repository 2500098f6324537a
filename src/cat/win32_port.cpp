// The Windows serial port: the comm API on a COM device opened for exclusive use, 8N1
// without flow control. Reads return at once with what has arrived; a write gives up after
// the 0.25 s write time-out, and so does the wait for the output queue to empty, so an
// unplugged radio costs the caller an error, never a hang.
// Every call except is_open() is serialised by the caller (the link's lock).
#include "cat/win32_port.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cwctype>
#include <string>
#include <thread>

#include "cat/serial_port.h"
#include "radio/errors.h"
#include "radio/win32_error.h"

namespace tidewell {

namespace {

constexpr DWORD WRITE_TIMEOUT_MS = 250;

std::string error_text(DWORD code) {
    return win32_category().message(static_cast<int>(code));
}

bool is_com_name(std::wstring_view name) {
    if (name.size() < 4 || name.size() > 6) return false;  // COM1 to COM256
    if (std::towupper(name[0]) != L'C' || std::towupper(name[1]) != L'O' ||
        std::towupper(name[2]) != L'M' || name[3] == L'0') {
        return false;
    }
    for (const wchar_t c : name.substr(3)) {
        if (c < L'0' || c > L'9') return false;
    }
    return true;
}

class Win32Port : public SerialPort {
  public:
    Win32Port(const std::string& name, int baud) : _name(name) {
        if (baud <= 0) throw SerialError("Unsupported baud rate: " + std::to_string(baud));
        const std::wstring path = serial_device_path(name);
        if (path.empty()) {
            throw SerialError("could not open port " + name +
                              ": not a serial port name (COM1, COM2, …)");
        }
        // No sharing: a second program (or a second connect) cannot open it meanwhile.
        _handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (_handle == INVALID_HANDLE_VALUE) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_ACCESS_DENIED) {
                fail_open(error_text(code) + " (the port is in use by another program)");
            }
            fail_open(error_text(code));
        }

        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        // Files, pipes and other devices fail here: only a serial device has a comm state.
        if (::GetFileType(_handle) != FILE_TYPE_CHAR || !::GetCommState(_handle, &dcb)) {
            fail_open("not a serial device");
        }
        dcb.BaudRate = static_cast<DWORD>(baud);
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.fBinary = TRUE;
        dcb.fParity = FALSE;
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDtrControl = DTR_CONTROL_ENABLE;  // DTR asserted, as a port opens
        dcb.fDsrSensitivity = FALSE;
        dcb.fTXContinueOnXoff = TRUE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fErrorChar = FALSE;
        dcb.fNull = FALSE;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;  // the link sets it as the operator chose
        dcb.fAbortOnError = FALSE;
        if (!::SetCommState(_handle, &dcb)) fail_open(error_text(::GetLastError()));

        // Reads: return at once with whatever has arrived. Writes: 0.25 s in all.
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout = MAXDWORD;
        timeouts.ReadTotalTimeoutMultiplier = 0;
        timeouts.ReadTotalTimeoutConstant = 0;
        timeouts.WriteTotalTimeoutMultiplier = 0;
        timeouts.WriteTotalTimeoutConstant = WRITE_TIMEOUT_MS;
        if (!::SetCommTimeouts(_handle, &timeouts)) fail_open(error_text(::GetLastError()));
        _open.store(true);
    }

    ~Win32Port() override { close(); }

    bool is_open() const override { return _open.load(); }

    void set_rts(bool asserted) override {
        if (!::EscapeCommFunction(checked_handle(), asserted ? SETRTS : CLRRTS)) {
            throw SerialError("Could not set RTS: " + error_text(::GetLastError()));
        }
    }

    void discard_input() override { purge(PURGE_RXABORT | PURGE_RXCLEAR); }
    void discard_output() override { purge(PURGE_TXABORT | PURGE_TXCLEAR); }

    void write_and_drain(std::string_view bytes) override {
        const HANDLE handle = checked_handle();
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(WRITE_TIMEOUT_MS);
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                         nullptr)) {
            throw_write_error("write failed", ::GetLastError());
        }
        // The comm time-out ends a write that cannot finish with a short count.
        if (written < bytes.size()) throw SerialError("Write timeout");
        wait_output_empty(handle, deadline);
    }

    std::string read_available() override {
        const HANDLE handle = checked_handle();
        // An unplugged device fails here instead of reading as silence for ever.
        COMSTAT state{};
        if (!queued(handle, state)) {
            throw SerialError("read failed: " + error_text(::GetLastError()));
        }
        const DWORD waiting = state.cbInQue;
        std::string out(waiting, '\0');
        DWORD got = 0;
        if (waiting > 0 && !::ReadFile(handle, out.data(), waiting, &got, nullptr)) {
            throw SerialError("read failed: " + error_text(::GetLastError()));
        }
        out.resize(got);
        return out;
    }

    void close() noexcept override {
        if (_handle == INVALID_HANDLE_VALUE) return;
        _open.store(false);
        ::CloseHandle(_handle);
        _handle = INVALID_HANDLE_VALUE;
    }

  private:
    [[noreturn]] void fail_open(const std::string& reason) {
        close();
        throw SerialError("could not open port " + _name + ": " + reason);
    }

    // Access denied is the USB serial driver's way of refusing a write now and then; the
    // link retries once on it, so it is told apart from every other failure.
    [[noreturn]] static void throw_write_error(const char* what, DWORD code) {
        const std::string message = std::string(what) + ": " + error_text(code);
        if (code == ERROR_ACCESS_DENIED) throw PermissionDeniedError(message);
        throw SerialError(message);
    }

    // The driver's queues; clears a line error (overrun, framing) so the port goes on.
    static bool queued(HANDLE handle, COMSTAT& state) {
        DWORD errors = 0;
        return ::ClearCommError(handle, &errors, &state) != 0;
    }

    // Waits until the driver has sent everything, within what is left of the write
    // time-out (FlushFileBuffers has no time-out of its own).
    static void wait_output_empty(HANDLE handle, std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            COMSTAT state{};
            if (!queued(handle, state)) throw_write_error("drain failed", ::GetLastError());
            if (state.cbOutQue == 0) return;
            if (std::chrono::steady_clock::now() >= deadline) throw SerialError("Write timeout");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void purge(DWORD what) {
        if (!::PurgeComm(checked_handle(), what)) {
            throw SerialError("Could not discard buffer: " + error_text(::GetLastError()));
        }
    }

    HANDLE checked_handle() const {
        if (_handle == INVALID_HANDLE_VALUE) throw SerialError("Port is not open");
        return _handle;
    }

    std::string _name;
    HANDLE _handle = INVALID_HANDLE_VALUE;
    std::atomic<bool> _open{false};
};

}  // namespace

std::wstring serial_device_path(const std::string& name) {
    const std::wstring wide = utf8_to_wide(name);
    constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";
    if (is_com_name(wide)) return std::wstring(kDevicePrefix) + wide;
    if (wide.size() > kDevicePrefix.size() && wide.starts_with(kDevicePrefix) &&
        wide.find_first_of(L"\\/", kDevicePrefix.size()) == std::wstring::npos) {
        return wide;
    }
    return {};
}

std::unique_ptr<SerialPort> open_system_port(const std::string& name, int baud) {
    return std::make_unique<Win32Port>(name, baud);
}

}  // namespace tidewell
