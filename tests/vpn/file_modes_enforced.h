#pragma once
// Root ignores file modes, so a read-only file stops nobody. While this object lives, the calling
// thread drops the capabilities that let it (nothing changes for an ordinary user).

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvo::vpn::test {

class FileModesEnforced
{
public:
    FileModesEnforced()
    {
        if (syscall(SYS_capget, &header, saved) != 0) return;
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[capability / 32].effective &= ~(1u << (capability % 32));
        active = syscall(SYS_capset, &header, reduced) == 0;
    }
    ~FileModesEnforced()
    {
        if (active) syscall(SYS_capset, &header, saved);
    }
    FileModesEnforced(const FileModesEnforced &) = delete;
    FileModesEnforced &operator=(const FileModesEnforced &) = delete;

private:
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    bool active = false;
};

} // namespace orvo::vpn::test
