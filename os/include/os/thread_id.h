// The calling thread's id as the system shows it (what log lines carry).
// Apart from thread.h: a library that only asks for the id links none of
// the calls that start threads.
#ifndef OS_THREAD_ID_H
#define OS_THREAD_ID_H

namespace os {

unsigned long CurrentThreadId();

}  // namespace os

#endif
