// Reads the card on the reader and prints it, with its photo and fingerprint data.
//   Windows: csc /platform:x86 ReadCard.cs Recogn.cs    (beside recogn.dll, el.dll, termb.dll)
//   Mono:    mcs ReadCard.cs Recogn.cs && LD_LIBRARY_PATH=<lib folder> mono ReadCard.exe
// Exit status: 0 read, 1 no card, 2 library not initialised.
using System;
using Recogn;

static class ReadCard
{
    static int Main()
    {
        IdCardReader reader;
        try {
            reader = new IdCardReader();
        } catch (RecognException e) {
            Console.Error.WriteLine(e.Message);
            return 2;
        }
        using (reader) {
            IdCard card = reader.Read();
            if (card == null) {
                Console.Error.WriteLine("no card on the reader");
                return 1;
            }
            Console.WriteLine("Card type: " + card.Type);
            Console.WriteLine("Name: " + card.Name);
            Console.WriteLine("Sex: " + card.Sex);
            Console.WriteLine("ID number: " + card.IdNumber);
            Console.WriteLine("Born: " + card.BirthYear + "-" + card.BirthMonth + "-" + card.BirthDay);
            Console.WriteLine("Valid: " + card.ValidFromYear + card.ValidFromMonth + card.ValidFromDay
                              + " to " + card.ValidUntilYear + card.ValidUntilMonth + card.ValidUntilDay);
            Console.WriteLine("Issuing authority: " + card.IssuingAuthority);
            if (card.Type == CardType.PermanentResidence) {
                Console.WriteLine("Nationality: " + card.Nationality);
                Console.WriteLine("Chinese name: " + card.ChineseName);
            } else {
                Console.WriteLine("Address: " + card.Address);
                if (card.Type == CardType.HmtResidence) Console.WriteLine("Pass number: " + card.PassNumber);
            }
            Console.WriteLine("Photo: " + (card.Photo == null ? "none" : card.Photo.Length + " bytes of BMP"));
            Console.WriteLine("Fingerprint data: " + (card.Fingerprint == null ? "none" : card.Fingerprint.Length + " bytes"));
            return 0;
        }
    }
}
