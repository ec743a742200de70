#pragma once
// An EEPROM kept in a file of the data partition (folder "/app/data/config"):
// a raw image, byte n of the file being offset n of the memory. The file is
// at least minSize bytes, created zero-filled on first use, and grows on
// demand up to maxSize. Every write makes a new image in a temporary file,
// syncs it and renames it over the old one, which becomes the backup.
//
// An image counts as lost when it is no regular file, larger than maxSize,
// unreadable or, with an image check installed, fails it; reads then use
// the backup, and a lost image never replaces a sound backup.

#include <cstddef>
#include <string>
#include <vector>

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
    // Makes sure there is an image: when neither file is there, one of
    // minSize zero bytes is created.
    void initFile();

    // Tells a sound image from a damaged one (for example by a record's
    // check value); null takes every readable image as sound.
    typedef bool (*IMAGE_CHECK_T)(const unsigned char *image, size_t size);
    void setImageCheck(IMAGE_CHECK_T check);

    const std::string &getFileName() const { return fileName; }
    const std::string &getBackupFileName() const { return backupFileName; }
    EEPROM_T getType() const { return type; }

  private:
    struct Image {
        bool loaded = false; // a regular file of at most maxSize bytes, read whole
        bool sound = false;  // and passing the check
        std::vector<unsigned char> bytes;
    };
    Image load(const std::string &name) const;
    // The image reads use: the sound one of the two, the main file first.
    const Image *choose(const Image &image, const Image &backup) const;
    std::string path(const std::string &name) const;

    std::string fileName;
    std::string backupFileName;
    EEPROM_T type;
    MUTEX_T *mutex = nullptr;
    unsigned maxSize = DEFAULT_MAX_SIZE;
    unsigned minSize = DEFAULT_MIN_SIZE;
    IMAGE_CHECK_T check = nullptr;
};

// The process's one simulated EEPROM, named after the program
// (<program>-eeprom.dat), created on first use.
EEPROM_Simulated &eeprom_simulated_instance();
