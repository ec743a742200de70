#include "eeprom_simulated.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filefolder.h"
#include "os/os_file.h"
#include "platform_sysinfo.h"

namespace {

constexpr unsigned EEPROM_SIMULATED_FOLDER = FILEFOLDER_CONFIG;
constexpr const char *EEPROM_SIMULATED_SUFFIX = "-eeprom";
constexpr const char *EEPROM_SIMULATED_TMP_SUFFIX = ".tmp";
constexpr mode_t EEPROM_SIMULATED_MODE = 0644;

bool present(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Held for the whole of an operation, so that a read never sees a write half
// done and the backup always is the image before the latest write.
class Lock {
  public:
    explicit Lock(MUTEX_T **m) : m_mutex(m) { MutexLock(m_mutex); }
    ~Lock() { MutexUnlock(m_mutex); }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

  private:
    MUTEX_T **m_mutex;
};

} // namespace

EEPROM_Simulated::EEPROM_Simulated(const std::string &baseName, EEPROM_T type)
    : fileName(baseName + ".dat"), backupFileName(baseName + ".dat.old"), type(type) {
    MutexCreate(&mutex);
}

EEPROM_Simulated::~EEPROM_Simulated() {
    MutexDestroy(&mutex);
}

std::string EEPROM_Simulated::path(const std::string &name) const {
    return FileHostPath(EEPROM_SIMULATED_FOLDER, name.c_str());
}

EEPROM_Simulated::Image EEPROM_Simulated::load(const std::string &name) const {
    Image image;
    image.loaded = os_file_read_all(path(name), maxSize, &image.bytes);
    image.sound = image.loaded && (check == nullptr || check(image.bytes.data(), image.bytes.size()));
    return image;
}

const EEPROM_Simulated::Image *EEPROM_Simulated::choose(const Image &image, const Image &backup) const {
    if (image.sound)
        return &image;
    if (backup.sound)
        return &backup;
    if (image.loaded)
        return &image;
    return backup.loaded ? &backup : nullptr;
}

void EEPROM_Simulated::setImageCheck(IMAGE_CHECK_T imageCheck) {
    Lock lock(&mutex);
    check = imageCheck;
}

void EEPROM_Simulated::initFile() {
    Lock lock(&mutex);
    // Anything at either name, even a damaged one, is left for the reads
    // and writes to judge; zeros in its place would hide the backup.
    if (present(path(fileName)) || present(path(backupFileName)))
        return;
    std::vector<unsigned char> zeros(minSize, 0);
    os_file_replace(path(fileName), zeros.data(), zeros.size(), EEPROM_SIMULATED_MODE);
}

long EEPROM_Simulated::eepromGetSize() {
    Lock lock(&mutex);
    initFile();
    Image image = load(fileName), backup = load(backupFileName);
    const Image *chosen = choose(image, backup);
    return chosen ? static_cast<long>(chosen->bytes.size()) : -1;
}

int EEPROM_Simulated::eepromRead(unsigned offset, unsigned char *buffer, unsigned length) {
    if (buffer == nullptr || length == 0)
        return 0;
    Lock lock(&mutex);
    initFile();
    Image image = load(fileName), backup = load(backupFileName);
    const Image *chosen = choose(image, backup);
    if (chosen == nullptr || offset >= chosen->bytes.size())
        return 0;
    size_t count = chosen->bytes.size() - offset;
    if (count > length)
        count = length;
    memcpy(buffer, chosen->bytes.data() + offset, count);
    return static_cast<int>(count);
}

int EEPROM_Simulated::eepromWrite(unsigned offset, const unsigned char *buffer, unsigned length) {
    const uint64_t end = static_cast<uint64_t>(offset) + length;
    // Checked before anything is touched, so a refused write changes no file.
    if (buffer == nullptr || length == 0 || end > maxSize)
        return 0;
    Lock lock(&mutex);
    initFile();
    Image image = load(fileName), backup = load(backupFileName);
    const Image *chosen = choose(image, backup);
    std::vector<unsigned char> bytes = chosen ? chosen->bytes : std::vector<unsigned char>(minSize, 0);
    if (bytes.size() < end)
        bytes.resize(end, 0);
    memcpy(bytes.data() + offset, buffer, length);

    const std::string main = path(fileName), old = path(backupFileName);
    const std::string tmp = main + EEPROM_SIMULATED_TMP_SUFFIX;
    unlink(tmp.c_str());
    int fd = os_file_open(tmp, O_WRONLY | O_CREAT | O_EXCL, EEPROM_SIMULATED_MODE);
    if (fd < 0)
        return 0;
    bool ok = os_file_write(fd, bytes.data(), bytes.size()) == 0 && os_file_sync(fd) == 0;
    ok = close(fd) == 0 && ok;
    // The image before this write becomes the backup, unless it is worse
    // than the backup already there.
    if (ok && image.loaded && (image.sound || !backup.sound))
        ok = os_file_rename(main, old) == 0;
    // A folder in the image's place cannot be replaced: keep the new image
    // as the backup, which reads then use, rather than lose it.
    ok = ok && (os_file_rename(tmp, main) == 0 || os_file_rename(tmp, old) == 0);
    if (!ok) {
        unlink(tmp.c_str());
        return 0;
    }
    os_file_sync_dir(main);
    return static_cast<int>(length);
}

EEPROM_Simulated &eeprom_simulated_instance() {
    // Built on first use rather than at load time, so the program name is
    // read only once the platform information can answer.
    static EEPROM_Simulated m_Simulated(std::string(GetPlatformAppName()) + EEPROM_SIMULATED_SUFFIX,
                                        EEPROM_SIMULATED);
    return m_Simulated;
}
