/* A library that the needs_dependency SDK imports, kept out of the SDK's
 * folder, so that loading that SDK fails for a missing dependency. It
 * imports sdk_dependency_inner in turn. */
int sdk_dependency_inner_value(void);

#ifdef _WIN32
__declspec(dllexport)
#else
__attribute__((visibility("default")))
#endif
    int sdk_dependency_value(void) {
    return sdk_dependency_inner_value();
}
