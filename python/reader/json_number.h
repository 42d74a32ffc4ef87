/*
 * Numbers written as pixelprep-letterbox's manifest writes them, for the
 * Python package's Dask job, whose manifest must be the program's byte for
 * byte. Python's own shortest float text and the JSON library's differ in
 * the last digit for about one double in a thousand.
 */
#ifndef PIXELPREP_PYTHON_READER_JSON_NUMBER_H_
#define PIXELPREP_PYTHON_READER_JSON_NUMBER_H_

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes value as the manifest's JSON text into text (cut to size - 1
 * bytes, always terminated); returns the text's full length. */
size_t PixelprepJsonNumber(double value, char* text, size_t size);

/* The shortest decimal that reads back to value, read as a double: what the
 * manifest records for a single-precision option. */
double PixelprepShortestDecimal(float value);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* PIXELPREP_PYTHON_READER_JSON_NUMBER_H_ */
