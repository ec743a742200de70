#include "eeprom_simulated.h"

#include <cstdint>
#include <vector>

#include "filefolder.h"
#include "platform_sysinfo.h"

namespace {

constexpr unsigned EEPROM_SIMULATED_FOLDER = FILEFOLDER_CONFIG;
constexpr const char *EEPROM_SIMULATED_SUFFIX = "-eeprom";

// Appends count zero bytes at the stream's position.
bool write_zeros(FILE *f, uint64_t count) {
    static const unsigned char zeros[512] = {0};
    while (count > 0) {
        unsigned n =
            count < sizeof zeros ? static_cast<unsigned>(count) : static_cast<unsigned>(sizeof zeros);
        if (FileWrite(f, zeros, n) != n)
            return false;
        count -= n;
    }
    return true;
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

void EEPROM_Simulated::initFile() {
    Lock lock(&mutex);
    if (FileExists(EEPROM_SIMULATED_FOLDER, fileName.c_str()))
        return;
    // A lost image with its backup still there is restored rather than
    // replaced by zeros, which would throw the stored record away.
    if (FileExists(EEPROM_SIMULATED_FOLDER, backupFileName.c_str()) &&
        FileCopy(EEPROM_SIMULATED_FOLDER, backupFileName.c_str(), EEPROM_SIMULATED_FOLDER, fileName.c_str()))
        return;
    FILE *f = FileOpen(EEPROM_SIMULATED_FOLDER, fileName.c_str(), "w");
    if (f == nullptr)
        return;
    bool ok = write_zeros(f, minSize);
    if (FileClose(f) == 0 || !ok)
        FileRemove(EEPROM_SIMULATED_FOLDER, fileName.c_str());
}

long EEPROM_Simulated::eepromGetSize() {
    Lock lock(&mutex);
    initFile();
    return FileSize(EEPROM_SIMULATED_FOLDER, fileName.c_str());
}

int EEPROM_Simulated::eepromRead(unsigned offset, unsigned char *buffer, unsigned length) {
    if (buffer == nullptr || length == 0)
        return 0;
    Lock lock(&mutex);
    initFile();
    FILE *f = FileOpen(EEPROM_SIMULATED_FOLDER, fileName.c_str(), "r");
    if (f == nullptr)
        f = FileOpen(EEPROM_SIMULATED_FOLDER, backupFileName.c_str(), "r");
    if (f == nullptr)
        return 0;
    unsigned count = 0;
    if (FileSeek(f, static_cast<long>(offset), 0))
        count = FileRead(f, buffer, length);
    FileClose(f);
    return static_cast<int>(count);
}

int EEPROM_Simulated::eepromWrite(unsigned offset, const unsigned char *buffer, unsigned length) {
    const uint64_t end = static_cast<uint64_t>(offset) + length;
    // Checked before anything is touched, so a refused write changes no file.
    if (buffer == nullptr || length == 0 || end > maxSize)
        return 0;
    Lock lock(&mutex);
    initFile();
    FileRemove(EEPROM_SIMULATED_FOLDER, backupFileName.c_str());
    FileCopy(EEPROM_SIMULATED_FOLDER, fileName.c_str(), EEPROM_SIMULATED_FOLDER, backupFileName.c_str());

    FILE *f = FileOpen(EEPROM_SIMULATED_FOLDER, fileName.c_str(), "r+");
    if (f == nullptr) {
        f = FileOpen(EEPROM_SIMULATED_FOLDER, fileName.c_str(), "w");
        if (f == nullptr)
            return 0;
        if (!write_zeros(f, end > minSize ? end : minSize)) {
            FileClose(f);
            return 0;
        }
    }
    long size = FileSizeHandle(f);
    if (size >= 0 && offset >= minSize && offset >= static_cast<uint64_t>(size)) {
        if (!FileSeek(f, 0, 2) || !write_zeros(f, end - static_cast<uint64_t>(size))) {
            FileClose(f);
            return 0;
        }
    }
    unsigned count = 0;
    if (FileSeek(f, static_cast<long>(offset), 0))
        count = FileWrite(f, buffer, length);
    // Data that did not reach the file is not reported as written.
    if (FileClose(f) == 0)
        return 0;
    return static_cast<int>(count);
}

EEPROM_Simulated &eeprom_simulated_instance() {
    // Built on first use rather than at load time, so the program name is
    // read only once the platform information can answer.
    static EEPROM_Simulated m_Simulated(std::string(GetPlatformAppName()) + EEPROM_SIMULATED_SUFFIX,
                                        EEPROM_SIMULATED);
    return m_Simulated;
}
