/*
 * Keeps scheduled notifications in one JSON file and hands out those that are due. Every change
 * loads the whole file, edits the list in memory and saves it again, so no list is held between
 * calls. Only the earliest fire date is cached, which lets takeDue return without reading the file
 * while nothing is due. The internal functions throw on a damaged file; the public ones that use
 * the file log the exception and give a false or empty result where they return one. Dates come
 * from now(), either an injected clock or a wall-clock anchor advanced by the frame clock.
 */
#include "platform/UIKit/LocalNotification.h"

#include "io/detail/RootedPath.h"
#include "io/detail/Roots.h"
#include "io/std/AppDataOutputStream.h"
#include "lang/Debug.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/System.h"
#include "platform/QuartzCore/MediaClock.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>

namespace uikit {

namespace {

// While this is empty, now() works from the anchor and the frame clock.
LocalNotificationSchedule::Clock s_clock;
/// The earliest fire date in the file at a path, so that a refresh with nothing due reads
/// no file.
struct NextDue {
    // The file that the date belongs to; takeDue ignores the date once filePath() gives another
    // path.
    std::string path;
    // Empty when the file holds no notification, which also counts as nothing due.
    std::optional<int64_t> date;
};
// Unset until a save or a takeDue has gone through the file; while it is unset, takeDue has to
// read.
std::optional<NextDue> s_nextDue;
// Unset until anchorClock runs; now() runs it itself when a reading comes first.
std::optional<std::pair<int64_t, int64_t>> s_anchor; // wall-clock millis, frame clock micros

// The file's content in memory. The serial is the last one given out, not the number of entries,
// so a number is not given again after a cancel.
struct Schedule {
    int64_t serial = 0;
    std::vector<LocalNotification> notifications;
};

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// Worked out on each call, so it follows the app-data folder if that changes.
std::string filePath() {
    return io::detail::rootedPath(io::detail::appdataPath(), LocalNotificationSchedule::kFileName);
}

[[noreturn]] void damaged(const std::string& what) {
    throw lang::Exception(
        lang::Format("The notification schedule {0} is damaged: {1}", filePath(), what));
}

// JSON numbers arrive as doubles, which hold every whole number only up to 2^53, about 9.007e15;
// the limit of 9.0e15 keeps the cast exact. A value of 1.5 is reported as damage just as an absent
// key is.
int64_t wholeNumber(const cJSON* object, const char* key) {
    const cJSON* value = cJSON_GetObjectItemCaseSensitive(object, key);
    if (!cJSON_IsNumber(value) || value->valuedouble != std::floor(value->valuedouble) ||
        std::fabs(value->valuedouble) > 9.0e15)
        damaged(std::string("the number \"") + key + "\" is missing");
    return static_cast<int64_t>(value->valuedouble);
}

// Returns a copy, because the text belongs to the parsed tree and goes away with it.
std::string text(const cJSON* object, const char* key) {
    const cJSON* value = cJSON_GetObjectItemCaseSensitive(object, key);
    if (!cJSON_IsString(value))
        damaged(std::string("the text \"") + key + "\" is missing");
    return value->valuestring;
}

/// The file; a missing one is an empty schedule. A damaged one throws lang::Exception.
Schedule load() {
    Schedule schedule;
    std::ifstream in(filePath(), std::ios::binary);
    if (!in) {
        // A file that exists but cannot be opened must not pass for an empty schedule, or the next
        // save would replace its entries.
        std::error_code ec;
        if (std::filesystem::exists(filePath(), ec))
            damaged("it cannot be read");
        return schedule;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string json = bytes.str();
    // cJSON gives null for text it cannot parse. The lookup and the type tests below accept null,
    // so such a file ends in damaged() too.
    Json root(cJSON_ParseWithLength(json.data(), json.size()), &cJSON_Delete);
    const cJSON* list = cJSON_GetObjectItemCaseSensitive(root.get(), "notifications");
    if (!cJSON_IsObject(root.get()) || !cJSON_IsArray(list))
        damaged("not a schedule");
    schedule.serial = wholeNumber(root.get(), "serial");
    for (const cJSON* entry = list->child; entry; entry = entry->next) {
        if (!cJSON_IsObject(entry))
            damaged("a notification is not an object");
        LocalNotification notification;
        notification.serial = wholeNumber(entry, "serial");
        notification.fireDate = wholeNumber(entry, "fireDate");
        notification.alertBody = text(entry, "alertBody");
        notification.alertAction = text(entry, "alertAction");
        notification.soundName = text(entry, "soundName");
        // The bounds make the narrowing to int fit: a badge of 5000000 is read as 1000000.
        notification.applicationIconBadgeNumber =
            static_cast<int>(std::clamp<int64_t>(wholeNumber(entry, "badge"), -1000000, 1000000));
        const cJSON* info = cJSON_GetObjectItemCaseSensitive(entry, "userInfo");
        if (!cJSON_IsObject(info))
            damaged("the object \"userInfo\" is missing");
        for (const cJSON* item = info->child; item; item = item->next) {
            if (!cJSON_IsString(item))
                damaged("a user-info value is not a text");
            // When a key is repeated, the last value stays.
            notification.userInfo[item->string] = item->valuestring;
        }
        schedule.notifications.push_back(std::move(notification));
    }
    return schedule;
}

// Caches the smallest date together with its path: entries at 500, 200 and 900 give 200, an empty
// list gives no date.
void remember(const Schedule& schedule) {
    NextDue next{filePath(), std::nullopt};
    for (const LocalNotification& notification : schedule.notifications)
        if (!next.date || notification.fireDate < *next.date)
            next.date = notification.fireDate;
    s_nextDue = std::move(next);
}

/// Writes the file atomically; a failure throws and leaves the old file as it was.
void save(const Schedule& schedule) {
    Json root(cJSON_CreateObject(), &cJSON_Delete);
    cJSON_AddNumberToObject(root.get(), "serial", static_cast<double>(schedule.serial));
    cJSON* list = cJSON_AddArrayToObject(root.get(), "notifications");
    for (const LocalNotification& notification : schedule.notifications) {
        cJSON* entry = cJSON_CreateObject();
        cJSON_AddNumberToObject(entry, "serial", static_cast<double>(notification.serial));
        cJSON_AddNumberToObject(entry, "fireDate", static_cast<double>(notification.fireDate));
        cJSON_AddStringToObject(entry, "alertBody", notification.alertBody.c_str());
        cJSON_AddStringToObject(entry, "alertAction", notification.alertAction.c_str());
        cJSON_AddStringToObject(entry, "soundName", notification.soundName.c_str());
        cJSON_AddNumberToObject(entry, "badge", notification.applicationIconBadgeNumber);
        cJSON* info = cJSON_AddObjectToObject(entry, "userInfo");
        for (const auto& [key, value] : notification.userInfo)
            cJSON_AddStringToObject(info, key.c_str(), value.c_str());
        // The array takes over the entry, so deleting root frees the whole tree.
        cJSON_AddItemToArray(list, entry);
    }
    std::unique_ptr<char, decltype(&cJSON_free)> json(cJSON_Print(root.get()), &cJSON_free);
    if (!json)
        throw lang::Exception(lang::Format("Out of memory writing {0}", filePath()));
    const std::string bytes = std::string(json.get()) + "\n";
    io::AppDataOutputStream out(LocalNotificationSchedule::kFileName);
    out.write(bytes.data(), static_cast<int>(bytes.size()));
    out.commit();
    // Comes after the commit, so that a write that throws leaves the cached date matching the old
    // file.
    remember(schedule);
}

void logFailure(const lang::Exception& e) {
    lang::Debug::printf("Notifications: %s\n", e.getMessage().format().c_str());
}

} // namespace

const char LocalNotificationSchedule::kFileName[] = "local_notifications.json";

int64_t LocalNotificationSchedule::now() {
    if (s_clock)
        return s_clock();
    if (!s_anchor)
        anchorClock();
    // Anchored at 5000 ms and 2000000 us, a frame clock of 3500000 us gives 5000 + 1500 = 6500 ms.
    return s_anchor->first +
           (quartzcore::MediaClock::currentTimeMicros() - s_anchor->second) / 1000;
}

void LocalNotificationSchedule::setClock(Clock clock) {
    s_clock = std::move(clock);
}

// Takes both readings together, so that now() adds only the frame time elapsed since. A new clock
// source needs a new anchor, as the old micros would belong to another scale.
void LocalNotificationSchedule::anchorClock() {
    s_anchor = std::make_pair(lang::System::currentTimeMillis(),
                              quartzcore::MediaClock::currentTimeMicros());
}

// Stores a copy under a new serial. The caller's object keeps its own serial, so a later cancel
// needs the number that scheduled() reports.
bool LocalNotificationSchedule::schedule(const LocalNotification& notification) {
    try {
        Schedule schedule = load();
        LocalNotification entry = notification;
        // The raised counter is saved in the same file as the entry, so the next run counts on
        // from it.
        entry.serial = ++schedule.serial;
        schedule.notifications.push_back(std::move(entry));
        save(schedule);
        return true;
    } catch (const lang::Exception& e) {
        logFailure(e);
        return false;
    }
}

bool LocalNotificationSchedule::cancel(const LocalNotification& notification) {
    try {
        Schedule schedule = load();
        // Matches by serial alone and compares no other field. Without a match the file is not
        // rewritten.
        if (std::erase_if(schedule.notifications, [&](const LocalNotification& n) {
                return n.serial == notification.serial;
            }) == 0)
            return false;
        save(schedule);
        return true;
    } catch (const lang::Exception& e) {
        logFailure(e);
        return false;
    }
}

void LocalNotificationSchedule::cancelAll() {
    try {
        Schedule schedule = load();
        if (schedule.notifications.empty())
            return;
        // Only the entries go; the serial counter is kept and saved, so later serials differ from
        // the cancelled ones.
        schedule.notifications.clear();
        save(schedule);
    } catch (const lang::Exception& e) {
        logFailure(e);
    }
}

std::vector<LocalNotification> LocalNotificationSchedule::scheduled() {
    try {
        return load().notifications;
    } catch (const lang::Exception& e) {
        logFailure(e);
        return {};
    }
}

std::vector<LocalNotification> LocalNotificationSchedule::takeDue() {
    const int64_t date = now();
    // An empty date or one past now means that nothing is due. With 200 cached, a reading of 199
    // returns here and one of 200 goes on, in step with the <= below.
    if (s_nextDue && s_nextDue->path == filePath() && (!s_nextDue->date || *s_nextDue->date > date))
        return {};
    try {
        Schedule schedule = load();
        // Renews the cache even when nothing turns out to be due, since the save below is reached
        // only when something is taken off.
        remember(schedule);
        std::vector<LocalNotification> due;
        for (const LocalNotification& notification : schedule.notifications)
            if (notification.fireDate <= date)
                due.push_back(notification);
        if (due.empty())
            return due;
        std::erase_if(schedule.notifications,
                      [&](const LocalNotification& n) { return n.fireDate <= date; });
        // Saved before the entries are returned: if the write throws, the result is empty and they
        // stay on file for a later call, instead of being handed out twice.
        save(schedule);
        // Stable, so entries with equal dates keep the order in which they were scheduled.
        std::stable_sort(due.begin(), due.end(),
                         [](const LocalNotification& a, const LocalNotification& b) {
                             return a.fireDate < b.fireDate;
                         });
        return due;
    } catch (const lang::Exception& e) {
        logFailure(e);
        return {};
    }
}

} // namespace uikit
