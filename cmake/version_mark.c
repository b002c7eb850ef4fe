/* A what(1)-style mark in a library file: "@(#)" with its name and version
 * (VERSION_MARK, set by the target), which `idcard --version` and
 * `idcard doctor` read where a file carries no version resource. */
__attribute__((used)) static const char version_mark[] = "@(#)" VERSION_MARK;
