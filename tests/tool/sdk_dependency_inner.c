/* The library that sdk_dependency imports: with sdk_dependency beside the
 * SDK but this one nowhere, the SDK fails to load for a dependency of its
 * dependency. */
#ifdef _WIN32
__declspec(dllexport)
#else
__attribute__((visibility("default")))
#endif
    int sdk_dependency_inner_value(void) {
    return 1;
}
