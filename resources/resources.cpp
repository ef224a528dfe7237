// The program's resources (sounds, the built-in station document, pictures) are compiled into
// this library.
namespace zoki {
int ResourcesLinked() { return 1; }
}  // namespace zoki
