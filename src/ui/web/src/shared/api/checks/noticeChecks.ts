import { absentOr, nullOr, record, string } from './shape';

// The fields a notice must have to be drawn; the tone may be any word (unknown words draw as info).
export const isAnnouncement = record({ id: string, tone: string, text: string, eventAt: absentOr(nullOr(string)) });
export const isNoticeTag = record({ id: string, tone: string, text: string });
