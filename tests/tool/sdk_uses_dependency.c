/* Makes the needs_dependency SDK import sdk_dependency: a call it never
 * makes, but one the loader must resolve. */
int sdk_dependency_value(void);
int termb_uses_dependency(void);
int termb_uses_dependency(void) { return sdk_dependency_value(); }
