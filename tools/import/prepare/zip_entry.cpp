// An entry of a zip read no further than its directory says: a zip that
// claims a small size and unpacks without end is cut at that size and
// refused, whichever reader asked for the entry; and the words for a zip
// that cannot be opened at all.
#include "prepare_model.h"

#include <zip.h>

bool unpackZipEntry(zip_t* zip, uint64_t index, uint8_t* bytes, uint64_t size,
                    const ZipEntryWords& words, std::string* error) {
    zip_file_t* file = zip_fopen_index(zip, index, 0);
    if (!file) {
        *error = words.entry + " cannot be unpacked: " + zip_strerror(zip);
        return false;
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
    bool whole = step == 0 && got == size;
    if (step < 0) {
        *error = words.entry + " cannot be unpacked: " + zip_file_strerror(file);
    } else if (!whole) {
        *error = words.entry + " holds more or less than " + words.zip + " says; " + words.damaged +
                 " is damaged";
    }
    zip_fclose(file);
    return whole;
}

std::string zipOpenError(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string words = zip_error_strerror(&error);
    zip_error_fini(&error);
    return words;
}
