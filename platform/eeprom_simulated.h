#pragma once
// An EEPROM kept in a file of the data partition (folder "/app/data/config"):
// a raw image, byte n of the file being offset n of the memory. The file is
// at least minSize bytes, created zero-filled on first use, and grows on
// demand up to maxSize. Before every write the current image is copied to
// the backup file, which reads fall back to when the image is unreadable.

#include <string>

#include "eeprom_drv.h"
#include "multithread.h"

class EEPROM_Simulated {
  public:
    static constexpr unsigned DEFAULT_MAX_SIZE = 8192;
    static constexpr unsigned DEFAULT_MIN_SIZE = 256;

    // Files baseName + ".dat" and baseName + ".dat.old"; touches no file.
    EEPROM_Simulated(const std::string &baseName, EEPROM_T type);
    ~EEPROM_Simulated();
    EEPROM_Simulated(const EEPROM_Simulated &) = delete;
    EEPROM_Simulated &operator=(const EEPROM_Simulated &) = delete;

    // The file's size after making sure it exists; -1 when it cannot be
    // examined.
    long eepromGetSize();
    // Bytes read from offset on (0 when neither file can be read).
    int eepromRead(unsigned offset, unsigned char *buffer, unsigned length);
    // Bytes written at offset; 0, changing no file, when offset + length
    // passes maxSize or the write did not reach the file.
    int eepromWrite(unsigned offset, const unsigned char *buffer, unsigned length);
    // Makes sure the image exists: restored from the backup when only that
    // is left, else created with minSize zero bytes.
    void initFile();

    const std::string &getFileName() const { return fileName; }
    const std::string &getBackupFileName() const { return backupFileName; }
    EEPROM_T getType() const { return type; }

  private:
    std::string fileName;
    std::string backupFileName;
    EEPROM_T type;
    MUTEX_T *mutex = nullptr;
    unsigned maxSize = DEFAULT_MAX_SIZE;
    unsigned minSize = DEFAULT_MIN_SIZE;
};

// The process's one simulated EEPROM, named after the program
// (<program>-eeprom.dat), created on first use.
EEPROM_Simulated &eeprom_simulated_instance();
