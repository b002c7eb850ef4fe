/* A library that the needs_dependency SDK imports, kept out of the SDK's
 * folder, so that loading that SDK fails for a missing dependency. */
#ifdef _WIN32
__declspec(dllexport)
#else
__attribute__((visibility("default")))
#endif
int sdk_dependency_value(void) {
    return 1;
}
