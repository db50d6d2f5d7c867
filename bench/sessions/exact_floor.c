/* The exact-output floor of a session: reads its input with read(2) to the
   end and writes the session's whole output, made beforehand and loaded
   from the file named by its argument before the input is touched, with
   write(2). What a calculator takes beyond this is the cost of everything
   but the bytes themselves: unlike the I/O floor (a fixed "0" a line), it
   writes every digit a calculator must. Usage: exact_floor OUTPUT <input */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  int fd = open(argv[1], O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return 1;
  size_t size = (size_t)st.st_size, got = 0;
  char* out = malloc(size + 1);
  if (!out) return 1;
  while (got < size) {
    ssize_t n = read(fd, out + got, size - got);
    if (n <= 0) return 1;
    got += (size_t)n;
  }
  close(fd);
  static char in[1 << 16];
  while (read(0, in, sizeof in) > 0) {
  }
  for (size_t at = 0; at < size;) {
    ssize_t n = write(1, out + at, size - at);
    if (n <= 0) return 1;
    at += (size_t)n;
  }
  free(out);
  return 0;
}
