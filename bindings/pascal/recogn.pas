{ recogn for Delphi and Free Pascal: the eight exports of recogn.dll (Windows,
  programs of the DLL's bitness) or librecogn.so (Linux), the detection callback type,
  the field indexes of both tables, and helpers for the size-query protocol,
  the card type, the photo and the fingerprint data, and a reader object
  (TIdCardReader: Read, the card as a TIdCard, an event for each card laid
  on during detection). Add this unit to your program's uses clause.

  Texts come in the ANSI code page (GBK on the hosts' Windows, UTF-8 on
  Linux); table B's card kind (index 18) is GBK on every system. On Linux
  librecogn.so and libel.so must be found by the loader (LD_LIBRARY_PATH or
  an rpath), with libtermb.so beside librecogn.so. }
unit recogn;

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}

interface

uses
  SysUtils, Classes {$IFDEF MSWINDOWS}, Windows{$ENDIF};

const
{$IFDEF MSWINDOWS}
  RecognLibrary = 'recogn.dll';
  ElLibrary = 'el.dll';
{$ELSE}
  RecognLibrary = 'librecogn.so';
  ElLibrary = 'libel.so';
{$ENDIF}

  RECOGN_EVENT_CARD_READ = 1;

  { Card types: the table of field indexes follows from it. }
  RECOGN_CARD_RESIDENT = 1;            { resident identity card: table A }
  RECOGN_CARD_PERMANENT_RESIDENCE = 2; { foreigner's permanent-residence card: table B }
  RECOGN_CARD_HMT_RESIDENCE = 3;       { residence permit (Hong Kong, Macao, Taiwan): table A }

  { Field indexes for card types 1 and 3 (table A). }
  RECOGN_A_NAME = 1;
  RECOGN_A_SEX = 2;
  RECOGN_A_NATION = 3;
  RECOGN_A_BIRTH_YEAR = 4;
  RECOGN_A_BIRTH_MONTH = 5;
  RECOGN_A_BIRTH_DAY = 6;
  RECOGN_A_ADDRESS = 7;
  RECOGN_A_ID_NUMBER = 8;
  RECOGN_A_ISSUE = 9;
  RECOGN_A_EFFECTIVE_YEAR = 10;
  RECOGN_A_EFFECTIVE_MONTH = 11;
  RECOGN_A_EFFECTIVE_DAY = 12;
  RECOGN_A_EXPIRY_YEAR = 13;
  RECOGN_A_EXPIRY_MONTH = 14;
  RECOGN_A_EXPIRY_DAY = 15;
  RECOGN_A_SAM_ID = 16;
  RECOGN_A_PASS_NUMBER = 17; { type 3 only }
  RECOGN_A_VISA_TIMES = 18;  { type 3 only; '-1' on type 1 }

  { Field indexes for card type 2 (table B). }
  RECOGN_B_NAME = 1;
  RECOGN_B_NAME_AGAIN = 2;
  RECOGN_B_SEX = 3;
  RECOGN_B_ID_NUMBER = 4;
  RECOGN_B_NATIONALITY = 5;
  RECOGN_B_CHINESE_NAME = 6;
  RECOGN_B_EFFECTIVE_YEAR = 7;
  RECOGN_B_EFFECTIVE_MONTH = 8;
  RECOGN_B_EFFECTIVE_DAY = 9;
  RECOGN_B_EXPIRY_YEAR = 10;
  RECOGN_B_EXPIRY_MONTH = 11;
  RECOGN_B_EXPIRY_DAY = 12;
  RECOGN_B_BIRTH_YEAR = 13;
  RECOGN_B_BIRTH_MONTH = 14;
  RECOGN_B_BIRTH_DAY = 15;
  RECOGN_B_UNKNOWN = 16;   { always RECOGN_B_UNKNOWN_TEXT }
  RECOGN_B_ISSUE = 17;
  RECOGN_B_CARD_KIND = 18; { always RECOGN_B_CARD_KIND_GBK }

  RECOGN_FIELD_MIN = 1;
  RECOGN_FIELD_MAX = 18;

  RECOGN_B_UNKNOWN_TEXT = 'Unknow';
  { GBK for "permanent-residence card" on every system: compare bytes. }
  RECOGN_B_CARD_KIND_GBK: array[0..5] of Byte = ($D3, $C0, $BE, $D3, $D6, $A4);

type
  { Called on the detection thread, with the library's lock held, after each
    card read. Keep it short; StopIdCardDiscern and DeinitIdCard return -1
    inside it. Must be cdecl, like every export. }
  TIdCardDetectCallback = procedure(Event: Integer; UserData: Integer); cdecl;

function InitIdCard: Integer; cdecl; external RecognLibrary;
function DeinitIdCard: Integer; cdecl; external RecognLibrary;
function ReadIdCard: Integer; cdecl; external RecognLibrary;
{ Bytes field Index needs, NUL included, copied into OutText unless nil; -1: none. }
function GetIdCardData(Index: Integer; OutText: PAnsiChar): Integer; cdecl; external RecognLibrary;
function DiscernIdCard(Callback: TIdCardDetectCallback; UserData: Integer): Integer; cdecl; external RecognLibrary;
function StopIdCardDiscern: Integer; cdecl; external RecognLibrary;
{ An HBITMAP on Windows (DeleteObject it), an el bitmap on Linux (elDeleteBitmap); 0: none. }
function GetIdCardPhoto: Integer; cdecl; external RecognLibrary;
function GetIdcardFPData(Buf: Pointer; Len: PInteger): Integer; cdecl; external RecognLibrary;

{ The file el logs to ('-': standard error); the bytes it needs, NUL included. }
function elGetLogPath(Path: PAnsiChar; Size: Integer): Integer; cdecl; external ElLibrary;

{$IFNDEF MSWINDOWS}
{ Linux: the photo handle is an el bitmap; rows top first, blue-green-red. }
function elBitmapInfo(Bitmap: Integer; Width, Height, Stride: PInteger): Integer; cdecl; external ElLibrary;
function elBitmapBits(Bitmap: Integer): PByte; cdecl; external ElLibrary;
function elDeleteBitmap(Bitmap: Integer): Integer; cdecl; external ElLibrary;
{$ENDIF}

{ Helpers. Call them where no read can come between their calls: inside the
  detection callback, or with detection stopped. }

{ Field Index of the card read last as the library's bytes: False when it has no value. }
function IdCardField(Index: Integer; out Value: RawByteString): Boolean;
{ The field as text in the library's code page (ANSI on Windows, UTF-8 on
  Linux) and marked so, the card kind converted from GBK; '' when it has no
  value. }
function IdCardText(Index, CardType: Integer): RawByteString;
{ 1, 2 or 3, told from the fields; 0 when the library gives none. }
function IdCardType: Integer;
{ The photo as the bytes of a 24-bit BMP file (the handle freed); empty when none. }
function IdCardPhotoBmp: TBytes;
{ The fingerprint data; empty when none. }
function IdCardFingerprint: TBytes;

type
  { The library could not do what was asked; the message says why as far as
    the log tells. }
  ERecognError = class(Exception);

  { One card as read: every field of its table, the photo and the
    fingerprint data, copied out of the library. }
  TIdCard = class
  private
    FCardType: Integer;
    FFields: array[RECOGN_FIELD_MIN..RECOGN_FIELD_MAX] of RawByteString;
    FPhoto, FFingerprint: TBytes;
    function GetField(Index: Integer): RawByteString;
    function Pick(IndexA, IndexB: Integer): RawByteString;
  public
    { The card read last, or nil when the library gives no field. }
    class function FromLibrary: TIdCard;
    property CardType: Integer read FCardType;
    { Field Index of the card's own table as text (IdCardText); '' when it has
      no value, also for a number the card does not carry (the library's '-1'). }
    property Fields[Index: Integer]: RawByteString read GetField; default;
    function Name: RawByteString;
    function Sex: RawByteString;
    function IdNumber: RawByteString;
    function Address: RawByteString;     { table A only }
    function PassNumber: RawByteString;  { type 3 only }
    function IssueCount: RawByteString;  { type 3 only }
    function ChineseName: RawByteString; { table B only }
    property Photo: TBytes read FPhoto;            { BMP file bytes; empty when none }
    property Fingerprint: TBytes read FFingerprint; { empty when none }
  end;

  { Raised on the detection thread for each card laid on the reader. The
    handler owns Card: free it, or hand it to another thread. Do not stop
    detection or free the reader from it. }
  TCardReadEvent = procedure(Sender: TObject; Card: TIdCard) of object;

  { The reader: initialises the library when made, deinitialises it when
    freed (stopping detection first). One at a time: the library has one. }
  TIdCardReader = class
  private
    FOnCardRead: TCardReadEvent;
    FDetecting: Boolean;
  public
    constructor Create;
    destructor Destroy; override;
    { The card on the reader (the caller frees it), or nil when there is none
      or it is the same card as the read before. Not while detection runs. }
    function Read: TIdCard;
    { A read every 500 ms, OnCardRead for each new card. }
    procedure StartDetection;
    { Waits for the detection thread: after it, no event comes. }
    procedure StopDetection;
    property OnCardRead: TCardReadEvent read FOnCardRead write FOnCardRead;
  end;

implementation

var
  OpenReader: TIdCardReader = nil;

function IdCardField(Index: Integer; out Value: RawByteString): Boolean;
var
  Size: Integer;
begin
  Value := '';
  Size := GetIdCardData(Index, nil);
  Result := False;
  if Size <= 0 then Exit;
  SetLength(Value, Size); { one byte more than the text: room for the NUL }
  if GetIdCardData(Index, PAnsiChar(Value)) <> Size then begin
    Value := '';
    Exit;
  end;
  SetLength(Value, Size - 1);
  Result := True;
end;

function IsCardKind(const Value: RawByteString): Boolean;
begin
  Result := (Length(Value) = Length(RECOGN_B_CARD_KIND_GBK))
    and CompareMem(Pointer(Value), @RECOGN_B_CARD_KIND_GBK[0], Length(Value));
end;

function IdCardText(Index, CardType: Integer): RawByteString;
const
  LibraryCodePage = {$IFDEF MSWINDOWS}CP_ACP{$ELSE}CP_UTF8{$ENDIF};
begin
  if not IdCardField(Index, Result) then Exit;
  if (CardType = RECOGN_CARD_PERMANENT_RESIDENCE) and (Index = RECOGN_B_CARD_KIND) then begin
    SetCodePage(Result, 936, False);
    SetCodePage(Result, LibraryCodePage, True);
  end else
    SetCodePage(Result, LibraryCodePage, False);
end;

{ Only table B has 'Unknow' at 16 together with the GBK card kind at 18 (table
  A has the SAM id there and a number); within table A only type 3 has a pass
  number or an issue count other than -1. }
function IdCardType: Integer;
var
  Value, At16, At18: RawByteString;
  Index: Integer;
  Any, Has17, Has18: Boolean;
begin
  Any := False;
  for Index := RECOGN_FIELD_MIN to RECOGN_FIELD_MAX do
    if IdCardField(Index, Value) then Any := True;
  Result := 0;
  if not Any then Exit;
  IdCardField(RECOGN_B_UNKNOWN, At16);
  Has17 := IdCardField(RECOGN_A_PASS_NUMBER, Value);
  Has18 := IdCardField(RECOGN_A_VISA_TIMES, At18);
  if (At16 = RECOGN_B_UNKNOWN_TEXT) and IsCardKind(At18) then
    Result := RECOGN_CARD_PERMANENT_RESIDENCE
  else if Has17 or (Has18 and (At18 <> '-1')) then
    Result := RECOGN_CARD_HMT_RESIDENCE
  else
    Result := RECOGN_CARD_RESIDENT;
end;

procedure PutInt(var B: TBytes; At: Integer; Value: Cardinal);
begin
  B[At] := Byte(Value);
  B[At + 1] := Byte(Value shr 8);
  B[At + 2] := Byte(Value shr 16);
  B[At + 3] := Byte(Value shr 24);
end;

{ A 24-bit BMP file with room for bottom-up rows of Stride bytes. }
function NewBmp(Width, Height, Stride: Integer): TBytes;
const
  Headers = 14 + 40;
begin
  Result := nil;
  SetLength(Result, Headers + Stride * Height);
  FillChar(Result[0], Headers, 0);
  Result[0] := Ord('B');
  Result[1] := Ord('M');
  PutInt(Result, 2, Length(Result));
  PutInt(Result, 10, Headers);
  PutInt(Result, 14, 40);
  PutInt(Result, 18, Width);
  PutInt(Result, 22, Height);
  Result[26] := 1;  { planes }
  Result[28] := 24; { bits per pixel }
  PutInt(Result, 34, Stride * Height);
  PutInt(Result, 38, 2835); { 72 dpi }
  PutInt(Result, 42, 2835);
end;

{$IFDEF MSWINDOWS}
function IdCardPhotoBmp: TBytes;
var
  Bitmap: HBITMAP;
  Info: tagBITMAP;
  Header: TBitmapInfo;
  DC: HDC;
  Width, Height, Stride: Integer;
begin
  Result := nil;
  Bitmap := HBITMAP(GetIdCardPhoto);
  if Bitmap = 0 then Exit;
  try
    if GetObject(Bitmap, SizeOf(Info), @Info) = 0 then Exit;
    Width := Info.bmWidth;
    Height := Abs(Info.bmHeight);
    Stride := (Width * 3 + 3) and not 3;
    FillChar(Header, SizeOf(Header), 0);
    Header.bmiHeader.biSize := SizeOf(TBitmapInfoHeader);
    Header.bmiHeader.biWidth := Width;
    Header.bmiHeader.biHeight := Height; { bottom-up, as a BMP file keeps them }
    Header.bmiHeader.biPlanes := 1;
    Header.bmiHeader.biBitCount := 24;
    Result := NewBmp(Width, Height, Stride);
    DC := GetDC(0);
    try
      if GetDIBits(DC, Bitmap, 0, Height, @Result[54], Header, DIB_RGB_COLORS) <> Height then
        Result := nil;
    finally
      ReleaseDC(0, DC);
    end;
  finally
    DeleteObject(Bitmap);
  end;
end;
{$ELSE}
function IdCardPhotoBmp: TBytes;
var
  Bitmap, Width, Height, Stride, Y: Integer;
  Bits: PByte;
begin
  Result := nil;
  Bitmap := GetIdCardPhoto;
  if Bitmap = 0 then Exit;
  try
    if elBitmapInfo(Bitmap, @Width, @Height, @Stride) <> 0 then Exit;
    Bits := elBitmapBits(Bitmap);
    if (Bits = nil) or (Width <= 0) or (Height <= 0) then Exit;
    Result := NewBmp(Width, Height, Stride);
    { el keeps the top row first; a BMP file the bottom row first. }
    for Y := 0 to Height - 1 do
      Move(PByte(NativeUInt(Bits) + NativeUInt(Y * Stride))^, Result[54 + (Height - 1 - Y) * Stride], Stride);
  finally
    elDeleteBitmap(Bitmap);
  end;
end;
{$ENDIF}

function IdCardFingerprint: TBytes;
var
  Size, Len: Integer;
begin
  Result := nil;
  Len := -1;
  Size := GetIdcardFPData(nil, @Len);
  if Size <= 0 then Exit;
  SetLength(Result, Size);
  if GetIdcardFPData(@Result[0], @Len) <> Size then Result := nil;
end;

{ TIdCard }

class function TIdCard.FromLibrary: TIdCard;
var
  Kind, Index: Integer;
begin
  Result := nil;
  Kind := IdCardType;
  if Kind = 0 then Exit;
  Result := TIdCard.Create;
  Result.FCardType := Kind;
  for Index := RECOGN_FIELD_MIN to RECOGN_FIELD_MAX do begin
    Result.FFields[Index] := IdCardText(Index, Kind);
    if Result.FFields[Index] = '-1' then Result.FFields[Index] := '';
  end;
  Result.FPhoto := IdCardPhotoBmp;
  Result.FFingerprint := IdCardFingerprint;
end;

function TIdCard.GetField(Index: Integer): RawByteString;
begin
  if (Index < RECOGN_FIELD_MIN) or (Index > RECOGN_FIELD_MAX) then
    raise ERangeError.CreateFmt('field index %d', [Index]);
  Result := FFields[Index];
end;

function TIdCard.Pick(IndexA, IndexB: Integer): RawByteString;
var
  Index: Integer;
begin
  if FCardType = RECOGN_CARD_PERMANENT_RESIDENCE then Index := IndexB else Index := IndexA;
  if Index = 0 then Result := '' else Result := FFields[Index];
end;

function TIdCard.Name: RawByteString; begin Result := Pick(RECOGN_A_NAME, RECOGN_B_NAME); end;
function TIdCard.Sex: RawByteString; begin Result := Pick(RECOGN_A_SEX, RECOGN_B_SEX); end;
function TIdCard.IdNumber: RawByteString; begin Result := Pick(RECOGN_A_ID_NUMBER, RECOGN_B_ID_NUMBER); end;
function TIdCard.Address: RawByteString; begin Result := Pick(RECOGN_A_ADDRESS, 0); end;
function TIdCard.PassNumber: RawByteString; begin Result := Pick(RECOGN_A_PASS_NUMBER, 0); end;
function TIdCard.IssueCount: RawByteString; begin Result := Pick(RECOGN_A_VISA_TIMES, 0); end;
function TIdCard.ChineseName: RawByteString; begin Result := Pick(0, RECOGN_B_CHINESE_NAME); end;

{ TIdCardReader }

{ The log el writes to, or '' when it cannot tell. }
function LogPath: RawByteString;
var
  Size: Integer;
begin
  Result := '';
  Size := elGetLogPath(nil, 0);
  if Size <= 1 then Exit;
  SetLength(Result, Size);
  if elGetLogPath(PAnsiChar(Result), Size) <> Size then Result := '' else SetLength(Result, Size - 1);
end;

function LogSize(const Path: RawByteString): Int64;
var
  Info: TSearchRec;
begin
  Result := 0;
  if FindFirst(string(Path), faAnyFile, Info) = 0 then begin
    Result := Info.Size;
    FindClose(Info);
  end;
end;

{ recogn's last error line written to the log after From; '' when none. }
function LastError(const Path: RawByteString; From: Int64): RawByteString;
var
  Stream: TFileStream;
  Tail: RawByteString;
  Lines: TStringList;
  Index: Integer;
begin
  Result := '';
  try
    Stream := TFileStream.Create(string(Path), fmOpenRead or fmShareDenyNone);
    try
      if Stream.Size < From then From := 0; { rotated meanwhile }
      SetLength(Tail, Stream.Size - From);
      Stream.Position := From;
      if Length(Tail) > 0 then Stream.ReadBuffer(Tail[1], Length(Tail));
    finally
      Stream.Free;
    end;
  except
    on EStreamError do Exit;
  end;
  Lines := TStringList.Create;
  try
    Lines.Text := string(Tail);
    for Index := Lines.Count - 1 downto 0 do
      if ((Pos(' ERROR ', Lines[Index]) > 0) or (Pos(' FATAL ', Lines[Index]) > 0))
        and (Pos('(IdCardReader::', Lines[Index]) > 0) then begin
        Result := RawByteString(Lines[Index]);
        Exit;
      end;
  finally
    Lines.Free;
  end;
end;

procedure OnDetected(Event, UserData: Integer); cdecl;
var
  Reader: TIdCardReader;
  Card: TIdCard;
begin
  Reader := OpenReader;
  if (Reader = nil) or not Assigned(Reader.FOnCardRead) then Exit;
  Card := TIdCard.FromLibrary; { inside the callback: the record cannot change }
  if Card = nil then Exit;
  try
    Reader.FOnCardRead(Reader, Card);
  except
    { An exception must not unwind into the library's thread. }
  end;
end;

constructor TIdCardReader.Create;
var
  Path, Line, Why: RawByteString;
  Start: Int64;
begin
  inherited Create;
  if OpenReader <> nil then
    raise ERecognError.Create('another TIdCardReader is open: the library has one reader; free it first');
  Path := LogPath;
  Start := 0;
  if (Path <> '') and (Path <> '-') then Start := LogSize(Path);
  if InitIdCard <> 0 then begin
    Why := 'the library could not be initialised';
    Line := '';
    if (Path <> '') and (Path <> '-') then Line := LastError(Path, Start);
    if Line <> '' then Why := Why + ': ' + Line
    else Why := Why + ': the reader SDK is missing beside it or the reader''s port did not open';
    if Path = '-' then Why := Why + ' (the log goes to standard error)'
    else if Path <> '' then Why := Why + ' (the log: ' + Path + ')';
    raise ERecognError.Create(string(Why));
  end;
  OpenReader := Self;
end;

destructor TIdCardReader.Destroy;
begin
  if OpenReader = Self then begin
    DeinitIdCard; { stops detection first }
    OpenReader := nil;
  end;
  inherited Destroy;
end;

function TIdCardReader.Read: TIdCard;
begin
  if FDetecting then
    raise ERecognError.Create('Read while detection runs could mix two cards: use OnCardRead, or stop detection first');
  if ReadIdCard = 0 then Result := TIdCard.FromLibrary else Result := nil;
end;

procedure TIdCardReader.StartDetection;
begin
  if DiscernIdCard(OnDetected, 0) <> 0 then
    raise ERecognError.Create('detection could not start: it is already running, or called from OnCardRead');
  FDetecting := True;
end;

procedure TIdCardReader.StopDetection;
begin
  StopIdCardDiscern;
  FDetecting := False;
end;

end.
