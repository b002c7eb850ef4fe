{ The unit's reader object: Read gives the card of each type with its table's
  fields, photo and fingerprint; an issue count the card does not carry is
  empty; detection raises OnCardRead on another thread; a port that does not
  open raises with recogn's log line and the log's path.
    reader SCENARIO_DIR }
program reader;

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}

uses
  {$IFDEF UNIX}cthreads, cwstring, {$ENDIF}
  SysUtils, Classes, recogn;

type
  TListener = class
    Calls: Integer;
    Name: RawByteString;
    OnMain: Boolean;
    procedure CardRead(Sender: TObject; Card: TIdCard);
  end;

var
  Failed: Integer = 0;
  Scenarios: string;

procedure Expect(Ok: Boolean; const What: string);
begin
  if Ok then Exit;
  WriteLn('FAIL  ', What);
  Inc(Failed);
end;

procedure TListener.CardRead(Sender: TObject; Card: TIdCard);
begin
  if Calls = 0 then Name := Card.Name;
  OnMain := OnMain or (GetCurrentThreadId = MainThreadID);
  Inc(Calls);
  Card.Free;
end;

function SetEnv(Name, Value: PAnsiChar; Overwrite: Integer): Integer; cdecl; external 'c' name 'setenv';

procedure Use(const Scenario: string);
begin
  SetEnv('TERMB_SIM_SCENARIO', PAnsiChar(AnsiString(Scenarios + '/' + Scenario)), 1);
end;

function ReadOne(const Scenario: string): TIdCard;
var
  Reader: TIdCardReader;
begin
  Use(Scenario);
  Reader := TIdCardReader.Create;
  try
    Result := Reader.Read;
  finally
    Reader.Free;
  end;
end;

procedure Check(const Scenario: string; CardType: Integer; const Name, IdNumber, IssueCount: RawByteString);
var
  Card: TIdCard;
begin
  Card := ReadOne(Scenario);
  if Card = nil then begin
    Expect(False, Scenario + ': no card');
    Exit;
  end;
  try
    Expect(Card.CardType = CardType, Scenario + ': type ' + IntToStr(Card.CardType));
    Expect(Card.Name = Name, Scenario + ': name ' + string(Card.Name));
    Expect(Card.IdNumber = IdNumber, Scenario + ': id number ' + string(Card.IdNumber));
    Expect(Card.IssueCount = IssueCount, Scenario + ': issue count "' + string(Card.IssueCount) + '"');
    Expect((Length(Card.Photo) > 54) and (Card.Photo[0] = Ord('B')), Scenario + ': photo');
    Expect(Length(Card.Fingerprint) = 1024, Scenario + ': fingerprint');
  finally
    Card.Free;
  end;
end;

procedure Detection;
var
  Reader: TIdCardReader;
  Listener: TListener;
  Waited: Integer;
begin
  Use('resident-card.json');
  Listener := TListener.Create;
  Reader := TIdCardReader.Create;
  try
    Reader.OnCardRead := Listener.CardRead;
    Reader.StartDetection;
    try
      Reader.Read;
      Expect(False, 'Read while detecting did not raise');
    except
      on ERecognError do ;
    end;
    Waited := 0;
    while (Listener.Calls = 0) and (Waited < 10000) do begin
      Sleep(10);
      Inc(Waited, 10);
    end;
    Reader.StopDetection;
    Expect(Listener.Calls = 1, 'detection: ' + IntToStr(Listener.Calls) + ' events');
    Expect(Listener.Name = RawByteString('李四'), 'detection: name ' + string(Listener.Name));
    Expect(not Listener.OnMain, 'detection: the event came on the main thread');
  finally
    Reader.Free;
    Listener.Free;
  end;
end;

procedure Errors;
var
  Reader: TIdCardReader;
  Why: string;
begin
  Use('port-fails.json');
  Why := '';
  try
    TIdCardReader.Create.Free;
  except
    on E: ERecognError do Why := E.Message;
  end;
  Expect((Pos('(IdCardReader::Init) InitCommExt failed', Why) > 0) and (Pos(GetEnvironmentVariable('EL_LOG'), Why) > 0),
    'port that does not open: "' + Why + '"');
  Use('resident-card.json');
  Reader := TIdCardReader.Create;
  try
    Why := '';
    try
      TIdCardReader.Create.Free;
    except
      on E: ERecognError do Why := E.Message;
    end;
    Expect(Why <> '', 'a second reader did not raise');
  finally
    Reader.Free;
  end;
  Expect(ReadOne('empty-reader.json') = nil, 'empty reader gave a card');
end;

begin
  Scenarios := ParamStr(1);
  Check('resident-card.json', RECOGN_CARD_RESIDENT, '李四', '440304198506120035', '');
  Check('permanent-residence-card.json', RECOGN_CARD_PERMANENT_RESIDENCE, 'SAMPLE ALEX', '911001198802200011', '');
  Check('residence-permit.json', RECOGN_CARD_HMT_RESIDENCE, '陈大文', '810000199208150051', '2');
  Detection;
  Errors;
  if Failed = 0 then WriteLn('reader object: ok') else WriteLn('reader object: ', Failed, ' failed');
  if Failed <> 0 then Halt(1);
end.
