// A file size limit standing in for a full disk (POSIX only; it works for root too).
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace tidewell::testing {

// Makes every write beyond `bytes` fail with EFBIG, as a full disk would. The signal the
// kernel raises for it is ignored while the limit holds.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &_saved);
        _old_handler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = _saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &_saved);
        ::signal(SIGXFSZ, _old_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit _saved{};
    sighandler_t _old_handler{};
};

}  // namespace tidewell::testing
