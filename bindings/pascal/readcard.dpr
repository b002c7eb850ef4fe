{ Reads the card on the reader and prints every field of its table, the
  photo's size and the fingerprint data's length.
    fpc -Fl<lib folder> readcard.dpr   (Delphi: dcc32 readcard.dpr, a 32-bit program)
  with recogn.pas beside it. Exit status: 0 read, 1 no card, 2 library not
  initialised. }
program readcard;

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}
{$IFDEF MSWINDOWS}{$APPTYPE CONSOLE}{$ENDIF}

uses
  {$IFDEF UNIX}cwstring, {$ENDIF} { FPC: code-page conversions through iconv }
  SysUtils, recogn;

const
  TableA: array[1..18] of string = ('Name', 'Sex', 'Nation', 'Birth year', 'Birth month',
    'Birth day', 'Address', 'ID number', 'Issuing authority', 'Valid from, year',
    'Valid from, month', 'Valid from, day', 'Valid until, year', 'Valid until, month',
    'Valid until, day', 'SAM id', 'Pass number', 'Issue count');
  TableB: array[1..18] of string = ('Name', 'Name (again)', 'Sex', 'ID number', 'Nationality',
    'Chinese name', 'Valid from, year', 'Valid from, month', 'Valid from, day',
    'Valid until, year', 'Valid until, month', 'Valid until, day', 'Birth year',
    'Birth month', 'Birth day', 'Unknown (constant)', 'Issuing authority', 'Card kind');

procedure PrintCard;
var
  CardType, Index: Integer;
  Labels: array[1..18] of string;
  Photo, Fingerprint: TBytes;
  Table: Char;
  Text: RawByteString;
begin
  CardType := IdCardType;
  if CardType = RECOGN_CARD_PERMANENT_RESIDENCE then begin
    Move(TableB, Labels, SizeOf(Labels));
    Table := 'B';
  end else begin
    Move(TableA, Labels, SizeOf(Labels));
    Table := 'A';
  end;
  WriteLn('Card type ', CardType, ' (table ', Table, ')');
  for Index := RECOGN_FIELD_MIN to RECOGN_FIELD_MAX do begin
    Text := IdCardText(Index, CardType);
    if Text = '-1' then Text := '';  { a number the card does not carry }
    WriteLn(Format('%3d  %-20s  ', [Index, Labels[Index]]), Text);
  end;
  Photo := IdCardPhotoBmp;
  if Length(Photo) >= 54 then
    WriteLn('Photo: ', PInteger(@Photo[18])^, ' x ', PInteger(@Photo[22])^, ' pixels')
  else
    WriteLn('Photo: none');
  Fingerprint := IdCardFingerprint;
  if Length(Fingerprint) > 0 then
    WriteLn('Fingerprint data: ', Length(Fingerprint), ' bytes')
  else
    WriteLn('Fingerprint data: none');
end;

begin
  if InitIdCard <> 0 then begin
    WriteLn(ErrOutput, 'the library could not be initialised (is the reader SDK beside it?)');
    Halt(2);
  end;
  try
    if ReadIdCard <> 0 then begin
      WriteLn(ErrOutput, 'no card could be read');
      ExitCode := 1;
    end else
      PrintCard;
  finally
    DeinitIdCard;
  end;
end.
