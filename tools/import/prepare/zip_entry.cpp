// An entry of a zip read no further than its directory says: a zip that
// claims a small size and unpacks without end is cut at that size and
// refused, whichever reader asked for the entry.
#include "prepare_model.h"

#include <zip.h>

ZipEntryResult unpackZipEntry(zip_t* zip, uint64_t index, uint8_t* bytes, uint64_t size,
                              std::string* reason) {
    zip_file_t* file = zip_fopen_index(zip, index, 0);
    if (!file) {
        *reason = zip_strerror(zip);
        return ZipEntryResult::CannotUnpack;
    }
    uint64_t got = 0;
    zip_int64_t step = 1;
    while (got < size && (step = zip_fread(file, bytes + got, size - got)) > 0) {
        got += (uint64_t)step;
    }
    uint8_t beyond;
    if (step >= 0 && got == size) {
        step = zip_fread(file, &beyond, 1); // at the end libzip checks the CRC
    }
    ZipEntryResult result = step == 0 && got == size ? ZipEntryResult::Whole
                            : step < 0               ? ZipEntryResult::CannotUnpack
                                                     : ZipEntryResult::WrongSize;
    if (result == ZipEntryResult::CannotUnpack) {
        *reason = zip_file_strerror(file);
    }
    zip_fclose(file);
    return result;
}
