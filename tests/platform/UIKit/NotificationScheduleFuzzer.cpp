// Any bytes in the notification schedule's file either read as notifications or are
// refused as damaged; nothing else happens.
#include "io/detail/Roots.h"
#include "platform/UIKit/LocalNotification.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        char pattern[] = "/tmp/schedule_fuzz_XXXXXX";
        const char* made = mkdtemp(pattern);
        io::detail::setAppdataPath(made ? made : "/tmp");
        return std::string(made ? made : "/tmp");
    }();
    const std::string path = folder + "/" + uikit::LocalNotificationSchedule::kFileName;
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    for (const uikit::LocalNotification& notification :
         uikit::LocalNotificationSchedule::scheduled())
        (void)notification.alertBody.size();
    return 0;
}
