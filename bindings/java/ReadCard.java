// Reads the card on the reader and prints it, with its photo and fingerprint data.
//   javac -cp jna.jar ReadCard.java recogn/IdCardReader.java
//   java -cp jna.jar:. -Djna.library.path=<folder of the library> ReadCard   (Windows: ; and a 32-bit JVM)
// Exit status: 0 read, 1 no card, 2 library not initialised.
import recogn.IdCardReader;
import recogn.IdCardReader.Card;
import recogn.IdCardReader.CardType;

public class ReadCard {
    public static void main(String[] args) {
        System.exit(run());
    }

    static int run() {
        IdCardReader opened;
        try {
            opened = new IdCardReader();
        } catch (IdCardReader.RecognException e) {
            System.err.println(e.getMessage());
            return 2;
        }
        try (IdCardReader reader = opened) {
            Card card = reader.read();
            if (card == null) {
                System.err.println("no card on the reader");
                return 1;
            }
            System.out.println("Card type: " + card.getType());
            System.out.println("Name: " + card.getName());
            System.out.println("Sex: " + card.getSex());
            System.out.println("ID number: " + card.getIdNumber());
            System.out.println("Born: " + card.getBirthYear() + "-" + card.getBirthMonth() + "-" + card.getBirthDay());
            System.out.println("Valid: " + card.getValidFromYear() + card.getValidFromMonth() + card.getValidFromDay()
                    + " to " + card.getValidUntilYear() + card.getValidUntilMonth() + card.getValidUntilDay());
            System.out.println("Issuing authority: " + card.getIssuingAuthority());
            if (card.getType() == CardType.PERMANENT_RESIDENCE) {
                System.out.println("Nationality: " + card.getNationality());
                System.out.println("Chinese name: " + card.getChineseName());
            } else {
                System.out.println("Address: " + card.getAddress());
                if (card.getType() == CardType.HMT_RESIDENCE) System.out.println("Pass number: " + card.getPassNumber());
            }
            byte[] photo = card.getPhoto(), fingerprint = card.getFingerprint();
            System.out.println("Photo: " + (photo == null ? "none" : photo.length + " bytes of BMP"));
            System.out.println("Fingerprint data: " + (fingerprint == null ? "none" : fingerprint.length + " bytes"));
            return 0;
        }
    }
}
