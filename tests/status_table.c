/* Prints the header's status lookup, PixelprepDescribeStatus, for every
 * family (and one value on either side) and every code below 200, one
 * "family<TAB>code<TAB>name<TAB>meaning" line each, for the Python binding's
 * test of its own table. Compiled as C99, as a C caller uses the header. */
#include <stdio.h>

#include "pixelprep.h"

int main(void) {
  int family, status;
  for (family = PIXELPREP_FAMILY_FILL - 1; family <= PIXELPREP_FAMILY_EXTRACT + 1; ++family) {
    for (status = 0; status < 200; ++status) {
      const PixelprepStatusText text = PixelprepDescribeStatus(family, status);
      printf("%d\t%d\t%s\t%s\n", family, status, text.name, text.meaning);
    }
  }
  return 0;
}
