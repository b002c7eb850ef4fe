// A program that ends with detection running and its reader never disposed:
// it must still exit (the runtime would wait for the detection thread).
using System;
using System.Threading;
using Recogn;

static class ExitWhileDetecting
{
    static void Main()
    {
        var reader = new IdCardReader();
        var first = new ManualResetEvent(false);
        reader.CardRead += (sender, e) => first.Set();
        reader.StartDetection();
        Console.WriteLine(first.WaitOne(10000) ? "a card came" : "no card");
    }
}
